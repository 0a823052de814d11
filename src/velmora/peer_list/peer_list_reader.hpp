#pragma once
// Reads the management API's peer list: JSON text to a list of ApiPeer.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/peer_list/peer.hpp"

namespace velmora {

/// The most peers and group entries, counted together, that a list may hold.
/// A record takes far more room than its text (`{}` is a peer of three bytes
/// and a record of some 300 bytes), so a bounded body alone does not bound the
/// records. Leaves room for 50,000 peers in nine groups each.
inline constexpr std::size_t max_list_entries = 500'000;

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
/// values included), text after the array and more than max_list_entries
/// peers and groups all fail the whole list. The
/// records' texts are copies; `json` may go once this returns.
PeerListReading read_peer_list(std::string_view json);

}  // namespace velmora
