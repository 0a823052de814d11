#include "host.hpp"

#include "idna.hpp"
#include "ip_address.hpp"
#include "percent_encoding.hpp"

#include <algorithm>

namespace url::detail {
namespace {

std::optional<std::string> parse_opaque_host(std::string_view input)
{
    // If input contains a forbidden host code point, return failure.
    if (std::any_of(input.begin(), input.end(), is_forbidden_host_code_point)) {
        return std::nullopt;
    }
    // Return the result of running UTF-8 percent-encode on input using the C0 control
    // percent-encode set.
    std::string output;
    append_percent_encoded(input, EncodeSet::c0_control, output);
    return output;
}

} // namespace

std::optional<std::string> parse_host(std::string_view input, bool is_opaque)
{
    // If input starts with U+005B ([), then: If input does not end with U+005D (]), return
    // failure. Return the result of IPv6 parsing input with its brackets removed.
    if (input.starts_with('[')) {
        if (input.size() < 2 || !input.ends_with(']')) {
            return std::nullopt;
        }
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) {
            return std::nullopt;
        }
        std::string serialized{"["};
        serialized += serialize_ipv6(*address);
        serialized += ']';
        return serialized;
    }
    // If isOpaque is true, then return the result of opaque-host parsing input.
    if (is_opaque) {
        return parse_opaque_host(input);
    }
    // Let domain be the result of running UTF-8 decode without BOM on the percent-decoding of
    // input. Let asciiDomain be the result of running domain to ASCII with domain and false.
    auto ascii_domain = domain_to_ascii(percent_decode(input));
    if (!ascii_domain) {
        return std::nullopt;
    }
    // If asciiDomain ends in a number, then return the result of IPv4 parsing asciiDomain.
    if (ends_in_a_number(*ascii_domain)) {
        const auto address = parse_ipv4(*ascii_domain);
        if (!address) {
            return std::nullopt;
        }
        return serialize_ipv4(*address);
    }
    return ascii_domain;
}

} // namespace url::detail
