#pragma once
// Reads the management API's peer list: JSON text to a list of ApiPeer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/peer_list/peer.hpp"

namespace velmora {

/// Either the whole list (`error` empty) or the description of the first
/// problem, ending in " at line N column M", and no list. A plain struct rather
/// than std::expected so that the reader also builds with clang 14, whose
/// libstdc++ 12 <expected> is unavailable (the fuzz build).
struct PeerListReading {
    std::vector<ApiPeer> peers;
    std::optional<std::string> error;
    /// The texts `peers` view; they live as long as this does.
    TextArena texts;
};

/// Reads `json` as one JSON array of peer objects, strictly: wrong types,
/// a bad `peers_count`, duplicate keys, malformed JSON anywhere (skipped
/// values included) and text after the array all fail the whole list. The
/// records' texts are copies; `json` may go once this returns.
PeerListReading read_peer_list(std::string_view json);

}  // namespace velmora
