#pragma once

#include <string>
#include <string_view>

namespace url::detail {

// Returns input with every ill-formed UTF-8 sequence replaced by U+FFFD, the way the
// Encoding Standard's UTF-8 decoder does (one U+FFFD per maximal invalid subpart). The
// parser works on UTF-8 bytes, and this makes any byte string a string of scalar values.
std::string to_scalar_values(std::string_view input);

} // namespace url::detail
