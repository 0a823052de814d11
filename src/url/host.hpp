#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

// The host parser followed by the host serializer: returns the serialized host (a domain,
// an IPv4 address, a bracketed IPv6 address, an opaque host or the empty host), or nullopt
// on failure. is_opaque is true for URLs that are not special. input is UTF-8.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

} // namespace url::detail
