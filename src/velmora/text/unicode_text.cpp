#include "velmora/text/unicode_text.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

#include <simdjson.h>

namespace velmora {
namespace {

constexpr char32_t invalid_code_point = 0xFFFFFFFF;

bool is_continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

// Decodes the code point at `index` and advances past it. On an ill-formed
// sequence it advances past the maximal subpart (at least one byte) and
// returns invalid_code_point, as the Unicode "best practice" for U+FFFD asks.
char32_t decode_next(std::string_view text, std::size_t& index) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(index);
    if (lead < 0x80) {
        ++index;
        return lead;
    }
    std::size_t length = 0;
    unsigned char second_low = 0x80, second_high = 0xBF;
    char32_t code_point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        ++index;
        return invalid_code_point;
    }
    std::size_t at = index + 1;
    for (std::size_t k = 1; k < length; ++k, ++at) {
        const bool ok = at < text.size() &&
                        (k == 1 ? is_continuation(byte(at), second_low, second_high) : is_continuation(byte(at)));
        if (!ok) {
            index = at;
            return invalid_code_point;
        }
        code_point = (code_point << 6) | (byte(at) & 0x3F);
    }
    index = at;
    return code_point;
}

}  // namespace

bool is_unicode_white_space(char32_t c) {
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2000:
    case 0x2001:
    case 0x2002:
    case 0x2003:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007:
    case 0x2008:
    case 0x2009:
    case 0x200A:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return false;
    }
}

std::string_view trim_unicode_white_space(std::string_view text) {
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t index = 0; index < text.size();) {
        const std::size_t start = index;
        const char32_t c = decode_next(text, index);
        if (c == invalid_code_point || !is_unicode_white_space(c)) {
            if (begin == text.size()) begin = start;
            end = index;
        }
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view{};
}

bool detail::is_blank_by_code_points(std::string_view text) {
    for (std::size_t index = 0; index < text.size();) {
        const char32_t c = decode_next(text, index);
        if (c == invalid_code_point || !is_unicode_white_space(c)) return false;
    }
    return true;
}

std::string decode_utf8_lossy(std::string bytes) {
    if (simdjson::validate_utf8(bytes.data(), bytes.size())) return bytes;
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    for (std::size_t index = 0; index < bytes.size();) {
        const std::size_t start = index;
        if (decode_next(bytes, index) == invalid_code_point) {
            text += "\xEF\xBF\xBD";
        } else {
            text.append(bytes, start, index - start);
        }
    }
    return text;
}

std::string excerpt(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return std::string(text);
    // A UTF-8 character has at most three continuation bytes.
    std::size_t cut = max_bytes;
    for (int k = 0; k < 3 && cut > 0 && is_continuation(static_cast<unsigned char>(text[cut])); ++k) --cut;
    std::string out(text.substr(0, cut));
    out += "\u2026";
    return out;
}

}  // namespace velmora
