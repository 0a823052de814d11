/*
 * Decides whether a host string may be used for a peer action. An IPv4 address passes at once;
 * anything else must meet the rules for a DNS name.
 */
#include "peer_actions/peer_host.hpp"

#include <arpa/inet.h>

#include <algorithm>

namespace peer_actions {
namespace {

bool is_ipv4(std::string_view host) {
    const std::string text(host);
    in_addr address{};
    return ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool is_name_character(char c) {
    // Explicit ASCII ranges keep the answer independent of the locale, and the bytes of a
    // non-ASCII letter fail.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

std::optional<std::string> host_problem(std::string_view host) {
    if (host.empty()) return "The peer has no address";
    if (is_ipv4(host)) return std::nullopt;
    // A leading '-' would read as an option to ssh ("-oProxyCommand=…").
    if (host.front() == '-') return "The peer's DNS name starts with '-'";
    if (host.size() > 253) return "The peer's DNS name is longer than 253 characters";
    if (!std::all_of(host.begin(), host.end(), is_name_character))
        return "The peer's DNS name holds characters other than letters, digits, '-' and '.'";
    return std::nullopt;
}

}  // namespace peer_actions
