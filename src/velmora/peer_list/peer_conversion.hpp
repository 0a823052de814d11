#pragma once
// Turns a peer as the management API delivers it into the page's form, in
// which every peer and group has a non-empty identity and display name.

#include "velmora/peer_list/peer.hpp"
#include "velmora/peer_list/peer_list_reader.hpp"

namespace velmora {

/// Consumes `api_peer`: fields move across; a text is copied only where one
/// field's value stands in for another's.
Peer to_peer(ApiPeer&& api_peer);

/// Converts every peer of a successful reading, in order; the list takes over
/// the reading's texts.
PeerList to_peer_list(PeerListReading&& reading);

}  // namespace velmora
