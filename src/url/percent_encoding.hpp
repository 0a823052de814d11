#pragma once

#include <string>
#include <string_view>

#include "text.hpp"

namespace url::detail {

// The percent-encode sets of the URL Standard, each a superset of the one before it
// except where noted.
enum class EncodeSet {
    c0_control,    // C0 controls and everything above U+007E
    fragment,      // c0_control + space " < > `
    query,         // c0_control + space " # < >   (not a superset of fragment: no `)
    special_query, // query + '
    path,          // query + ? ^ ` { }
    userinfo,      // path + / : ; = @ [ \ ] |
};

bool in_encode_set(unsigned char byte, EncodeSet set);

bool is_ascii_hex_digit(char c);

// Appends "%XX" (upper-case hex) for byte.
void append_percent_encoded_byte(unsigned char byte, std::string& out);

// UTF-8 percent-encodes input, which is UTF-8: every byte of a non-ASCII code point is in
// every set, so encoding byte by byte equals encoding code point by code point.
void append_percent_encoded(std::string_view input, EncodeSet set, std::string& out);

inline void append_percent_encoded(char c, EncodeSet set, std::string& out)
{
    const auto byte = static_cast<unsigned char>(c);
    if (in_encode_set(byte, set)) {
        append_percent_encoded_byte(byte, out);
    } else {
        out += c;
    }
}

using url::percent_decode;

} // namespace url::detail
