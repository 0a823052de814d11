#pragma once
// JSON string escaping shared by the peer list writer and the reader's
// descriptions.

#include <string>
#include <string_view>

namespace velmora::detail {

/// Appends `text` (valid UTF-8) to `out` as a JSON string in double quotes:
/// quote, backslash and control characters escaped, everything else as is.
void append_json_string(std::string& out, std::string_view text);

}  // namespace velmora::detail
