#pragma once
// Writes the page's peer list as compact JSON.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velmora/peer_list/peer.hpp"

namespace velmora {

/// The peers as one compact JSON array: every object with all thirteen keys in
/// record order, `null` for an absent optional, texts as UTF-8.
std::string write_peer_list(const std::vector<Peer>& peers);

/// The text of write_peer_list, and where each record of it ends.
struct WrittenPeerList {
    std::string text;
    /// Offset in `text` just past each record, in list order.
    std::vector<std::size_t> record_ends;
    /// Where each record's "last_seen" value (a JSON string or null) begins and ends in `text`.
    std::vector<std::pair<std::size_t, std::size_t>> last_seen_values;

    /// The JSON text of the record at `index`.
    std::string_view record(std::size_t index) const;
    /// The JSON text of the "last_seen" value of the record at `index`.
    std::string_view last_seen(std::size_t index) const;
};

WrittenPeerList write_peer_list_records(const std::vector<Peer>& peers);

}  // namespace velmora
