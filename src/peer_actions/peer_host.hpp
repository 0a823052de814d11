#pragma once
// The host a peer action reaches: the peer's DNS label where it has one, else
// its IPv4 address. Both come from the server, so each is checked before it
// goes anywhere near ssh, a terminal or a browser.

#include <optional>
#include <string>
#include <string_view>

namespace peer_actions {

/// Why `host` cannot be reached by a peer action, or nullopt when it can: a
/// DNS name of ASCII letters, digits, '-' and '.', not starting with '-', at
/// most 253 characters; or an IPv4 address in dotted decimal.
std::optional<std::string> host_problem(std::string_view host);

}  // namespace peer_actions
