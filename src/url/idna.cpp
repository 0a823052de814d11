#include "idna.hpp"
#include "text.hpp"

#include <unicode/uidna.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace url::detail {
namespace {

constexpr std::uint32_t uts46_options =
    UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE;

// Errors that ICU reports although the URL Standard switches their checks off:
// CheckHyphens=false and VerifyDnsLength=false.
constexpr std::uint32_t ignored_errors = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN
                                         | UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG
                                         | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

struct UidnaDeleter {
    void operator()(UIDNA* idna) const
    {
        uidna_close(idna);
    }
};
using UidnaPtr = std::unique_ptr<UIDNA, UidnaDeleter>;

// The UTS #46 processor is immutable once opened and ICU allows concurrent use of it.
const UIDNA* uts46()
{
    static const UidnaPtr instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UidnaPtr idna{uidna_openUTS46(uts46_options, &status)};
        return U_SUCCESS(status) ? std::move(idna) : nullptr;
    }();
    return instance.get();
}

// ICU's UTS #46 mapping and normalisation step on its own (owned by ICU, never freed).
const UNormalizer2* uts46_mapping()
{
    static const UNormalizer2* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* normalizer = unorm2_getInstance(nullptr, "uts46", UNORM2_COMPOSE, &status);
        return U_SUCCESS(status) ? normalizer : nullptr;
    }();
    return instance;
}

bool is_ascii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether some label starts with an ASCII case-insensitive "xn--".
bool has_ace_label(std::string_view domain)
{
    std::size_t start = 0;
    while (start <= domain.size()) {
        const auto label = domain.substr(start, 4);
        if (label.size() == 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' && label[2] == '-'
            && label[3] == '-') {
            return true;
        }
        const auto dot = domain.find('.', start);
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return false;
}

// UTF-8 decode without BOM: ill-formed sequences become U+FFFD.
std::optional<std::u16string> decode_utf8(std::string_view text)
{
    if (text.size() > static_cast<std::size_t>(INT32_MAX / 2)) {
        return std::nullopt;
    }
    std::u16string output(text.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(output.data(), static_cast<int32_t>(output.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    output.resize(static_cast<std::size_t>(length));
    return output;
}

struct IcuResult {
    std::u16string text;
    std::uint32_t errors;
};

// Runs an ICU call that writes UTF-16 into a buffer of the capacity it is given:
// call(dest, capacity, status) returns the full length. Mapping can lengthen a label
// many times over, so the buffer starts at four times the input and grows once on
// overflow. nullopt when ICU fails.
template <typename IcuCall>
std::optional<std::u16string> with_output_buffer(std::size_t input_size, IcuCall call)
{
    std::u16string dest(input_size * 4 + 64, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = call(dest.data(), static_cast<int32_t>(dest.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            dest.resize(static_cast<std::size_t>(length));
            continue;
        }
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        dest.resize(static_cast<std::size_t>(length));
        return dest;
    }
    return std::nullopt;
}

// One uidna_nameToASCII call; nullopt when ICU gives up (it refuses non-ASCII labels of more
// than 1000 code points).
std::optional<IcuResult> name_to_ascii(std::u16string_view name)
{
    const UIDNA* idna = uts46();
    if (idna == nullptr || name.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
        return std::nullopt;
    }
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    auto text = with_output_buffer(name.size(), [&](char16_t* dest, int32_t capacity, UErrorCode* status) {
        info = UIDNA_INFO_INITIALIZER;
        return uidna_nameToASCII(idna, name.data(), static_cast<int32_t>(name.size()), dest, capacity, &info, status);
    });
    if (!text) {
        return std::nullopt;
    }
    return IcuResult{std::move(*text), static_cast<std::uint32_t>(info.errors)};
}

std::optional<std::u16string> map_uts46(std::u16string_view name)
{
    const UNormalizer2* mapping = uts46_mapping();
    if (mapping == nullptr) {
        return std::nullopt;
    }
    return with_output_buffer(name.size(), [&](char16_t* dest, int32_t capacity, UErrorCode* status) {
        return unorm2_normalize(mapping, name.data(), static_cast<int32_t>(name.size()), dest, capacity, status);
    });
}

// ToASCII of a long domain, a chunk of whole labels at a time. The labels are found after
// ICU's own mapping step (which turns U+3002 and its kind into "."); ICU maps the chunks
// again, which changes nothing. Every check is per label except one: CheckBidi applies the
// Bidi rule to every label as soon as any label of the domain is right-to-left. So each
// chunk is processed twice: with a right-to-left label appended, which reports whether any
// of its labels breaks the Bidi rule, and with the label "1" appended, which breaks the rule
// exactly when the chunk itself is right-to-left.
std::optional<IcuResult> name_to_ascii_in_chunks(std::u16string_view domain, std::size_t direct_limit)
{
    const auto mapped = map_uts46(domain);
    if (!mapped) {
        return std::nullopt;
    }
    IcuResult result{{}, 0};
    bool some_label_breaks_bidi_rule = false;
    bool right_to_left = false;
    bool first_chunk = true;
    const auto process = [&](std::u16string_view chunk) {
        std::u16string probe{chunk};
        probe += u".\u05D0";
        const auto checked = name_to_ascii(probe);
        probe.resize(chunk.size());
        probe += u".1";
        const auto direction = name_to_ascii(probe);
        if (!checked || !direction) {
            return false;
        }
        result.errors |= checked->errors & ~std::uint32_t{UIDNA_ERROR_BIDI};
        some_label_breaks_bidi_rule |= (checked->errors & UIDNA_ERROR_BIDI) != 0;
        right_to_left |= (direction->errors & UIDNA_ERROR_BIDI) != 0;
        if (!first_chunk) {
            result.text += u'.';
        }
        first_chunk = false;
        // Drop the appended label; it has no "." of its own.
        const std::u16string_view text{checked->text};
        result.text += text.substr(0, text.rfind(u'.'));
        return true;
    };

    // Whole labels go into a chunk while it stays within direct_limit; a longer label makes
    // a chunk of its own.
    const std::u16string_view labels{*mapped};
    std::size_t chunk_start = 0;
    std::size_t chunk_end = 0;
    bool chunk_has_labels = false;
    std::size_t label_start = 0;
    while (true) {
        const auto dot = labels.find(u'.', label_start);
        const std::size_t label_end = dot == std::u16string_view::npos ? labels.size() : dot;
        if (chunk_has_labels && label_end - chunk_start > direct_limit) {
            if (!process(labels.substr(chunk_start, chunk_end - chunk_start))) {
                return std::nullopt;
            }
            chunk_start = label_start;
        }
        chunk_end = label_end;
        chunk_has_labels = true;
        if (dot == std::u16string_view::npos) {
            break;
        }
        label_start = dot + 1;
    }
    if (!process(labels.substr(chunk_start, chunk_end - chunk_start))) {
        return std::nullopt;
    }
    if (some_label_breaks_bidi_rule && right_to_left) {
        result.errors |= UIDNA_ERROR_BIDI;
    }
    return result;
}

} // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain, std::size_t direct_limit)
{
    const auto source = decode_utf8(domain);
    if (!source) {
        return std::nullopt;
    }
    const auto processed =
        source->size() <= direct_limit ? name_to_ascii(*source) : name_to_ascii_in_chunks(*source, direct_limit);
    if (!processed || (processed->errors & ~ignored_errors) != 0) {
        return std::nullopt;
    }
    std::string result;
    result.reserve(processed->text.size());
    for (const char16_t unit : processed->text) {
        if (unit >= 0x80) {
            return std::nullopt; // ToASCII output is ASCII unless it recorded an error
        }
        result += static_cast<char>(unit);
    }
    return result;
}

bool is_forbidden_host_code_point(char c)
{
    switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
    }
}

bool is_forbidden_domain_code_point(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

std::optional<std::string> domain_to_ascii(std::string_view domain)
{
    std::optional<std::string> result;
    if (is_ascii(domain) && !has_ace_label(domain)) {
        // For such a domain, ToASCII with these settings is ASCII lowercasing.
        result.emplace(domain.size(), '\0');
        std::transform(domain.begin(), domain.end(), result->begin(), ascii_lower);
    } else {
        result = uts46_to_ascii(domain);
    }
    // If result is the empty string, return failure.
    if (!result || result->empty()) {
        return std::nullopt;
    }
    // If result contains a forbidden domain code point, return failure.
    if (std::any_of(result->begin(), result->end(), is_forbidden_domain_code_point)) {
        return std::nullopt;
    }
    return result;
}

} // namespace url::detail
