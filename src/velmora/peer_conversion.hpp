#pragma once
// Turns a peer as the management API delivers it into the page's form, in
// which every peer and group has a non-empty identity and display name.

#include "velmora/peer.hpp"

namespace velmora {

/// Consumes `api_peer`: fields move across; a text is copied only where one
/// field's value stands in for another's.
Peer to_peer(ApiPeer&& api_peer);

}  // namespace velmora
