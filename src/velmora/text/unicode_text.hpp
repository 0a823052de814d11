#pragma once
// Small Unicode helpers over UTF-8 text: white space by the Unicode White_Space
// property, lossy decoding of bytes that may not be UTF-8, and excerpts.

#include <cstddef>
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

/// The most bytes of a body or a value that an error text quotes: a server's
/// answer must not turn into an error text of megabytes.
inline constexpr std::size_t max_excerpt_bytes = 1024;

/// `text` (UTF-8) whole when it has at most `max_bytes` bytes; otherwise its
/// longest prefix of at most `max_bytes` that ends between characters,
/// followed by "…".
std::string excerpt(std::string_view text, std::size_t max_bytes = max_excerpt_bytes);

}  // namespace velmora
