#include "idna.hpp"

#include <unicode/uidna.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace url::detail {
namespace {

constexpr std::uint32_t uts46_options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ
    | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE;

// Errors that ICU reports although the URL Standard switches their checks off:
// CheckHyphens=false and VerifyDnsLength=false.
constexpr std::uint32_t ignored_errors = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN
    | UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG
    | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

struct UidnaDeleter {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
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

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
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

std::optional<std::string> uts46_to_ascii(std::string_view domain)
{
    const UIDNA* idna = uts46();
    if (idna == nullptr || domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
        return std::nullopt;
    }

    // UTF-8 decode without BOM: ill-formed sequences become U+FFFD.
    UErrorCode status = U_ZERO_ERROR;
    std::vector<UChar> source(domain.size() + 1);
    int32_t source_length = 0;
    u_strFromUTF8WithSub(source.data(), static_cast<int32_t>(source.size()), &source_length, domain.data(),
                         static_cast<int32_t>(domain.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }

    // Mapping can lengthen a label many times over; grow once on overflow.
    std::vector<UChar> dest(static_cast<std::size_t>(source_length) * 4 + 64);
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    int32_t length = uidna_nameToASCII(idna, source.data(), source_length, dest.data(),
                                       static_cast<int32_t>(dest.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        dest.resize(static_cast<std::size_t>(length));
        info = UIDNA_INFO_INITIALIZER;
        status = U_ZERO_ERROR;
        length = uidna_nameToASCII(idna, source.data(), source_length, dest.data(),
                                   static_cast<int32_t>(dest.size()), &info, &status);
    }
    if (U_FAILURE(status) || (info.errors & ~ignored_errors) != 0) {
        return std::nullopt;
    }

    std::string result;
    result.reserve(static_cast<std::size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        if (dest[static_cast<std::size_t>(i)] >= 0x80) {
            return std::nullopt; // ToASCII output is ASCII unless it recorded an error
        }
        result += static_cast<char>(dest[static_cast<std::size_t>(i)]);
    }
    return result;
}

} // namespace

bool is_forbidden_host_code_point(char c)
{
    switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
        return true;
    default:
        return false;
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
