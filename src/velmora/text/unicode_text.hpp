#pragma once
// Small Unicode helpers over UTF-8 text: white space by the Unicode White_Space
// property, and lossy decoding of bytes that may not be UTF-8.

#include <string>
#include <string_view>

namespace velmora {

/// True for the code points with the Unicode White_Space property.
bool is_unicode_white_space(char32_t code_point);

/// `text` without leading and trailing Unicode white space. Bytes that are not
/// valid UTF-8 count as non-white-space.
std::string_view trim_unicode_white_space(std::string_view text);

namespace detail {
bool is_blank_by_code_points(std::string_view text);
}

/// True when `text` is empty or made only of Unicode white space.
inline bool is_blank(std::string_view text) {
    if (text.empty()) return true;
    // Nearly every name starts with a plain ASCII character: no decoding.
    const auto first = static_cast<unsigned char>(text.front());
    if (first < 0x80 && first != ' ' && (first < '\t' || first > '\r')) return false;
    return detail::is_blank_by_code_points(text);
}

/// `bytes` as UTF-8 text: valid input comes back unchanged, each maximal
/// ill-formed subsequence becomes U+FFFD. A leading byte order mark is kept.
std::string decode_utf8_lossy(std::string bytes);

}  // namespace velmora
