/*
 * Fills blank names and empty ids from a record's other fields, with fixed texts as the last
 * resort. to_peer_list applies this to each record in order, moves the text arena into the result
 * so that the views stay valid, and hands the record storage back for reuse.
 */
#include "velmora/peer_list/peer_conversion.hpp"

#include <utility>

#include "velmora/peer_list/detail/peer_list_buffers.hpp"
#include "velmora/text/unicode_text.hpp"

namespace velmora {
namespace {

// The name is settled first because a blank id then takes it: a blank name with id "g1" becomes
// "g1", and if both are blank, both become "Unnamed group".
void normalize_group(PeerGroup& group) {
    if (is_blank(group.name)) group.name = is_blank(group.id) ? std::string_view("Unnamed group") : group.id;
    if (is_blank(group.id)) group.id = group.name;
}

}  // namespace

Peer to_peer(ApiPeer&& api_peer) {
    Peer peer{
        .id = std::move(api_peer.id),
        .name = std::move(api_peer.name),
        .hostname = std::move(api_peer.hostname),
        .ip = std::move(api_peer.ip),
        .ipv6 = std::move(api_peer.ipv6),
        .connected = api_peer.connected,
        .last_seen = std::move(api_peer.last_seen),
        .os = std::move(api_peer.os),
        .dns_label = std::move(api_peer.dns_label),
        .groups = std::move(api_peer.groups),
        .version = std::move(api_peer.version),
        .city_name = std::move(api_peer.city_name),
        .country_code = std::move(api_peer.country_code),
    };
    if (is_blank(peer.name)) {
        if (peer.hostname && !is_blank(*peer.hostname)) {
            peer.name = *peer.hostname;
        } else if (!peer.id.empty()) {
            // Emptiness only: an id of white space still names the peer.
            peer.name = peer.id;
        } else {
            peer.name = "Unknown peer";  // a literal outlives any list's texts
        }
    }
    // Needs the name settled above: without id, name and hostname, both end as "Unknown peer".
    if (peer.id.empty()) peer.id = peer.name;
    for (PeerGroup& group : peer.groups) normalize_group(group);
    return peer;
}

PeerList to_peer_list(PeerListReading&& reading) {
    PeerList list{.peers = {}, .texts = std::move(reading.texts)};
    list.peers.reserve(reading.peers.size());
    for (ApiPeer& api_peer : reading.peers) list.peers.push_back(to_peer(std::move(api_peer)));
    // Must follow the loop, since this clears the records being converted.
    detail::give_back_record_storage(std::move(reading.peers));
    return list;
}

}  // namespace velmora
