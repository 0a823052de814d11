/*
 * Walks UTF-8 text with utf8::decode_next, which moves the index itself, so the loops have no
 * step. Trimming and the blank check share one white-space test and count undecodable bytes as
 * content. Trimming returns a view into its argument; decoding and excerpts return strings of
 * their own.
 */
#include "velmora/text/unicode_text.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

#include <simdjson.h>

#include "utf8/utf8.hpp"

namespace velmora {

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
    // A begin at the size and an end of 0 mean nothing visible yet, so blank text gives an empty
    // view. "  a b " ends with 2 and 5: "a b".
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t index = 0; index < text.size();) {
        const std::size_t start = index;
        const char32_t c = utf8::decode_next(text, index);
        if (c == utf8::invalid || !is_unicode_white_space(c)) {
            if (begin == text.size()) begin = start;
            end = index;
        }
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view{};
}

bool detail::is_blank_by_code_points(std::string_view text) {
    for (std::size_t index = 0; index < text.size();) {
        const char32_t c = utf8::decode_next(text, index);
        if (c == utf8::invalid || !is_unicode_white_space(c)) return false;
    }
    return true;
}

std::string decode_utf8_lossy(std::string bytes) {
    if (simdjson::validate_utf8(bytes.data(), bytes.size())) return bytes;
    return utf8::repaired(bytes);
}

std::string excerpt(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return std::string(text);
    // A UTF-8 character has at most three continuation bytes.
    std::size_t cut = max_bytes;
    // text[cut] is the first byte left out; while it continues a character, the cut moves back.
    // "a€" with max_bytes 2 gives "a…".
    for (int k = 0; k < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++k) --cut;
    std::string out(text.substr(0, cut));
    out += "\u2026";
    return out;
}

}  // namespace velmora
