/*
 * Builds a 256-entry table at compile time, with one bit for each encode set, so that testing a
 * byte costs one lookup and one mask. Encoding asks that table about each input byte and either
 * copies the byte or writes its escape. Decoding consults no set and shares only the hex digit
 * reader with the rest.
 */
#include "percent_encoding.hpp"

#include <array>
#include <cstdint>

namespace url::detail {
namespace {

// One bit per set; a byte is in a set when its bit is on in the table.
constexpr std::uint8_t bit(EncodeSet set)
{
    // The enumerator's position picks the bit: path is fifth, so its mask is 0x10. A byte has room
    // for eight sets; the cast would drop the bit of a ninth.
    return static_cast<std::uint8_t>(1U << static_cast<unsigned>(set));
}

constexpr std::array<std::uint8_t, 256> make_table()
{
    std::array<std::uint8_t, 256> table{};
    const auto add = [&table](unsigned char byte, std::initializer_list<EncodeSet> sets) {
        for (const EncodeSet set : sets) {
            table[byte] |= bit(set);
        }
    };
    // C0 controls, DEL and all non-ASCII bytes are in every set.
    for (unsigned byte = 0; byte < 0x100; ++byte) {
        if (byte < 0x20 || byte >= 0x7F) {
            table[byte] = 0xFF;
        }
    }
    for (const unsigned char byte : {' ', '"', '<', '>'}) {
        add(byte,
            {EncodeSet::fragment, EncodeSet::query, EncodeSet::special_query, EncodeSet::path, EncodeSet::userinfo});
    }
    add('`', {EncodeSet::fragment, EncodeSet::path, EncodeSet::userinfo});
    add('#', {EncodeSet::query, EncodeSet::special_query, EncodeSet::path, EncodeSet::userinfo});
    add('\'', {EncodeSet::special_query});
    for (const unsigned char byte : {'?', '^', '{', '}'}) {
        add(byte, {EncodeSet::path, EncodeSet::userinfo});
    }
    for (const unsigned char byte : {'/', ':', ';', '=', '@', '[', '\\', ']', '|'}) {
        add(byte, {EncodeSet::userinfo});
    }
    return table;
}

constexpr auto encode_table = make_table();

int hex_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

bool in_encode_set(unsigned char byte, EncodeSet set)
{
    // For an apostrophe only the special_query bit is on, so query leaves it as it is.
    return (encode_table[byte] & bit(set)) != 0;
}

bool is_ascii_hex_digit(char c)
{
    return hex_value(c) >= 0;
}

void append_percent_encoded_byte(unsigned char byte, std::string& out)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

void append_percent_encoded(std::string_view input, EncodeSet set, std::string& out)
{
    for (const char c : input) {
        append_percent_encoded(c, set, out);
    }
}

} // namespace url::detail

namespace url {

std::string percent_decode(std::string_view input)
{
    std::string output;
    output.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // Both digits must lie inside the input: "%4" at the end is copied unchanged.
        if (input[i] == '%' && i + 2 < input.size() && detail::hex_value(input[i + 1]) >= 0
            && detail::hex_value(input[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, the byte "/".
            output += static_cast<char>(detail::hex_value(input[i + 1]) * 16 + detail::hex_value(input[i + 2]));
            // Skipping both digits keeps decoding to a single pass: "%2541" becomes "%41", not
            // "A".
            i += 2;
        } else {
            output += input[i];
        }
    }
    return output;
}

} // namespace url
