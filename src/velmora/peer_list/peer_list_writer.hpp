#pragma once
// Writes the page's peer list as compact JSON.

#include <string>
#include <vector>

#include "velmora/peer_list/peer.hpp"

namespace velmora {

/// The peers as one compact JSON array: every object with all thirteen keys in
/// record order, `null` for an absent optional, texts as UTF-8.
std::string write_peer_list(const std::vector<Peer>& peers);

}  // namespace velmora
