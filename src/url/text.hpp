#pragma once

// Text helpers of the URL library that other code shares: ASCII case folding
// and the decoding steps a URL path goes through.

#include <algorithm>
#include <string>
#include <string_view>

#include "utf8/utf8.hpp"

namespace url {

inline char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Percent-decodes input into bytes; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view input);

// Returns input with every ill-formed UTF-8 sequence replaced by U+FFFD, one per maximal
// invalid subpart, as the Encoding Standard's UTF-8 decoder does.
inline std::string to_scalar_values(std::string_view input)
{
    return utf8::repaired(input);
}

} // namespace url
