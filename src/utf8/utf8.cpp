/*
 * Decodes, checks, repairs and encodes UTF-8. The checking and repairing functions rely on one
 * decoder for every non-ASCII sequence, so they agree on what is ill-formed. That decoder moves
 * the index forward on failure as well as success, which is what lets their loops end on any
 * input.
 */
#include "utf8/utf8.hpp"

namespace utf8 {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

}  // namespace

// The index must be below text.size(), because the lead byte is read without a bounds check.
char32_t decode_next(std::string_view text, std::size_t& index) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(index);
    if (lead < 0x80) {
        ++index;
        return lead;
    }
    std::size_t length = 0;
    // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
    unsigned char second_low = 0x80, second_high = 0xBF;
    char32_t code_point = 0;
    // 0xC0 and 0xC1 could only start overlong forms, so they fall to the last branch with stray
    // continuation bytes and leads above 0xF4.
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
        return invalid;
    }
    std::size_t at = index + 1;
    for (std::size_t k = 1; k < length; ++k, ++at) {
        const bool ok = at < text.size() &&
                        (k == 1 ? in_range(byte(at), second_low, second_high) : in_range(byte(at), 0x80, 0xBF));
        if (!ok) {
            // The offending byte is not consumed, as it may start a valid sequence: in E2 82 41
            // the first two bytes are one error and "A" is decoded next.
            index = at;
            return invalid;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code_point = (code_point << 6) | (byte(at) & 0x3F);
    }
    index = at;
    return code_point;
}

std::size_t valid_sequence_length(std::string_view text, std::size_t index) {
    const std::size_t start = index;
    // The index is a copy here, so the caller's position stays put.
    return decode_next(text, index) == invalid ? 0 : index - start;
}

bool is_valid(std::string_view text) {
    for (std::size_t index = 0; index < text.size();) {
        if (static_cast<unsigned char>(text[index]) < 0x80) {
            ++index;
        } else if (decode_next(text, index) == invalid) {
            return false;
        }
    }
    return true;
}

std::string repaired(std::string_view text) {
    std::string out;
    // Only a first estimate: a single bad byte grows to the three bytes of the replacement
    // character.
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size();) {
        if (static_cast<unsigned char>(text[index]) < 0x80) {
            out += text[index++];
            continue;
        }
        const std::size_t start = index;
        if (decode_next(text, index) == invalid)
            out += replacement_character;
        else
            out.append(text.substr(start, index - start));
    }
    return out;
}

// The ranges pick the shortest form, but surrogates and values past U+10FFFF are not rejected, so
// the caller must pass a scalar value.
void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace utf8
