#pragma once
// JSON string escaping shared by the peer list writer and the reader's
// descriptions.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::detail {

/// The length of `text` written as a JSON string, quotes included.
std::size_t json_string_size(std::string_view text);

/// Writes `text` (valid UTF-8) at `out` as a JSON string in double quotes:
/// quote, backslash and control characters escaped, everything else as is.
/// `out` must hold json_string_size(text) bytes; returns the end.
char* write_json_string(char* out, std::string_view text);

/// Appends `text` to `out` as write_json_string writes it.
void append_json_string(std::string& out, std::string_view text);

}  // namespace velmora::detail
