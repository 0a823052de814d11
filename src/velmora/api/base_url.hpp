#pragma once

#include <string>
#include <string_view>

namespace velmora {

/// The base URL for an API URL as typed: Unicode white space trimmed from both
/// ends, then every trailing "/" removed. Nothing else changes; may be empty.
std::string normalize_base_url(std::string_view api_url);

}  // namespace velmora
