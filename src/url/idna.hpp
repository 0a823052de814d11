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

// UTS #46 ToASCII alone, with the error bits the standard switches off ignored. Domains of
// more than direct_limit UTF-16 units are processed in chunks of labels, because ICU's cost
// grows with the square of the label count; the result is the same (tests compare both ways).
constexpr std::size_t uts46_direct_limit = 1024;
std::optional<std::string> uts46_to_ascii(std::string_view domain, std::size_t direct_limit = uts46_direct_limit);

bool is_forbidden_host_code_point(char c);
bool is_forbidden_domain_code_point(char c);

} // namespace url::detail
