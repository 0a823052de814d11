#pragma once

#include <string_view>

namespace velmora {

/// The public API host of the hosted Velmora service; an API URL on this host
/// is shown as "Velmora Cloud".
inline constexpr std::string_view hosted_api_host = "api.velmora.io";

}  // namespace velmora
