#pragma once
// The peer records of an account: as the management API delivers them
// (ApiPeer) and as the page receives them (Peer). Plain values, no behaviour.
//
// Texts are views: a list's records point into one TextArena that holds all
// of its texts, which spares a heap allocation per text. Whoever holds the
// records holds that arena too (PeerListReading, PeerList).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "velmora/peer_list/detail/text_arena.hpp"

namespace velmora {

/// One group reference inside a peer; the same type serves both sides.
struct PeerGroup {
    std::string_view id;
    std::string_view name;
    std::optional<std::uint32_t> peers_count;

    bool operator==(const PeerGroup&) const = default;
};

/// One peer as the management API's peer list delivers it. Every field may
/// have been missing from the JSON; `id` and `name` may be empty.
struct ApiPeer {
    std::string_view id;
    std::string_view name;
    std::optional<std::string_view> hostname;
    std::optional<std::string_view> ip;
    std::optional<std::string_view> ipv6;
    bool connected = false;
    std::optional<std::string_view> last_seen;
    std::optional<std::string_view> os;
    std::optional<std::string_view> dns_label;
    std::vector<PeerGroup> groups;
    std::optional<std::string_view> version;
    std::optional<std::string_view> city_name;
    std::optional<std::string_view> country_code;

    bool operator==(const ApiPeer&) const = default;
};

/// One peer as the page receives it: `id` and `name` are never empty, and
/// neither is any group's `id` or `name`.
struct Peer {
    std::string_view id;
    std::string_view name;
    std::optional<std::string_view> hostname;
    std::optional<std::string_view> ip;
    std::optional<std::string_view> ipv6;
    bool connected = false;
    std::optional<std::string_view> last_seen;
    std::optional<std::string_view> os;
    std::optional<std::string_view> dns_label;
    std::vector<PeerGroup> groups;
    std::optional<std::string_view> version;
    std::optional<std::string_view> city_name;
    std::optional<std::string_view> country_code;

    bool operator==(const Peer&) const = default;
};

/// The page's peers in server order, with the texts they view.
struct PeerList {
    std::vector<Peer> peers;
    TextArena texts;
};

}  // namespace velmora
