#pragma once

#include <string>

namespace velmora {

/// The status text of an HTTP status code: the code, a space and its standard
/// reason phrase, or "<unknown status code>" for a code that has none.
std::string http_status_text(long code);

}  // namespace velmora
