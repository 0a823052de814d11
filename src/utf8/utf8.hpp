#pragma once

#include <string>
#include <string_view>

#include "text.hpp"

namespace url::detail {

// The parser works on UTF-8 bytes; to_scalar_values (text.hpp) makes any byte string a
// string of scalar values.
using url::to_scalar_values;

} // namespace url::detail
