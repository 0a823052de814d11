#pragma once
// The peer records of an account: as the management API delivers them
// (ApiPeer) and as the page receives them (Peer). Plain values, no behaviour.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

/// One group reference inside a peer; the same type serves both sides.
struct PeerGroup {
    std::string id;
    std::string name;
    std::optional<std::uint32_t> peers_count;

    bool operator==(const PeerGroup&) const = default;
};

/// One peer as the management API's peer list delivers it. Every field may
/// have been missing from the JSON; `id` and `name` may be empty.
struct ApiPeer {
    std::string id;
    std::string name;
    std::optional<std::string> hostname;
    std::optional<std::string> ip;
    std::optional<std::string> ipv6;
    bool connected = false;
    std::optional<std::string> last_seen;
    std::optional<std::string> os;
    std::optional<std::string> dns_label;
    std::vector<PeerGroup> groups;
    std::optional<std::string> version;
    std::optional<std::string> city_name;
    std::optional<std::string> country_code;

    bool operator==(const ApiPeer&) const = default;
};

/// One peer as the page receives it: `id` and `name` are never empty, and
/// neither is any group's `id` or `name`.
struct Peer {
    std::string id;
    std::string name;
    std::optional<std::string> hostname;
    std::optional<std::string> ip;
    std::optional<std::string> ipv6;
    bool connected = false;
    std::optional<std::string> last_seen;
    std::optional<std::string> os;
    std::optional<std::string> dns_label;
    std::vector<PeerGroup> groups;
    std::optional<std::string> version;
    std::optional<std::string> city_name;
    std::optional<std::string> country_code;

    bool operator==(const Peer&) const = default;
};

}  // namespace velmora
