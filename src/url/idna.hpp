#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

// Domain to ASCII with beStrict false: UTS #46 ToASCII (non-transitional, CheckBidi and
// CheckJoiners on; hyphen, STD3 and DNS length rules off), then the rejection of an empty
// result and of forbidden domain code points. domain is the percent-decoded host as bytes;
// it is read as UTF-8, ill-formed sequences becoming U+FFFD (which ToASCII rejects).
std::optional<std::string> domain_to_ascii(std::string_view domain);

bool is_forbidden_host_code_point(char c);
bool is_forbidden_domain_code_point(char c);

} // namespace url::detail
