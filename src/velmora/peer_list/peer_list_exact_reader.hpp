#pragma once
// The reference peer list reader: a strict recursive-descent reader that knows
// where every problem lies. read_peer_list tries the faster simdjson reader
// first and comes here when that one gives up.

#include <string_view>

#include "velmora/peer_list/peer_list_reader.hpp"

namespace velmora::detail {

/// Reads `json` with exactly the rules of read_peer_list.
PeerListReading read_peer_list_exactly(std::string_view json);

}  // namespace velmora::detail
