#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// The ends-in-a-number checker: whether the host parser has to treat input as IPv4.
bool ends_in_a_number(std::string_view input);

// The IPv4 parser (decimal, octal and hexadecimal parts, one to four of them).
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);

// The IPv6 parser; input is the text between the brackets.
std::optional<Ipv6Address> parse_ipv6(std::string_view input);
// Lower-case hex pieces with the first longest run of two or more zero pieces compressed.
std::string serialize_ipv6(const Ipv6Address& address);

} // namespace url::detail
