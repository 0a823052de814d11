#pragma once

#include <string>
#include <string_view>

namespace velmora {

/// The display name of the server behind an API URL, derived from the URL
/// alone: "Velmora Cloud" for the hosted service, otherwise the host. Never
/// empty.
std::string get_server_name(std::string_view api_url);

}  // namespace velmora
