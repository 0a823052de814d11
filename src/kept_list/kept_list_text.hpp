#pragma once
// The kept list's file format, as text: what a save writes and what a load
// takes back. No files and no <expected>, so the fuzzing build (clang, whose
// libstdc++ 12 <expected> is unavailable) can take it alone.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "velmora/peer_list/peer_list_reader.hpp"

namespace kept_list {

/// Why `peers_json` is no list to keep, or nullopt when it is one: the peer
/// list reader's rules and limits, and an id and a name on every peer and
/// group, as the page's records have.
std::optional<std::string> peer_list_problem(std::string_view peers_json);
/// The same for a list already read.
std::optional<std::string> peer_list_problem(const velmora::PeerListReading& reading);

/// The file's bytes for a list: `{"apiUrl":…[,"account":…],"peers":<peers_json>}`.
/// The URL comes first, so that a reader can tell a file kept for another
/// URL (a hash collision, a copied file) from its own.
std::string kept_file_bytes(std::string_view api_url, std::string_view account, std::string_view peers_json);

/// kept_file_bytes as the pieces it joins, the list's text not copied: for
/// a save of a large list, which writes them one after the other.
struct KeptFilePieces {
    std::string head;
    std::string_view peers_json;

    std::array<std::string_view, 3> pieces() const { return {head, peers_json, "}"}; }
};
KeptFilePieces kept_file_pieces(std::string_view api_url, std::string_view account, std::string_view peers_json);

/// The peers text of a file written by kept_file_bytes for the same URL and
/// account, in the file's form, its peers not checked; nullopt for any other
/// file. The view points into `file_bytes`.
std::optional<std::string_view> kept_text_of(std::string_view file_bytes, std::string_view api_url,
                                             std::string_view account);

/// The peers text of a file written by kept_file_bytes for the same URL and
/// account, exactly as stored and checked by peer_list_problem; nullopt for
/// any other file. The view points into `file_bytes`.
std::optional<std::string_view> kept_peers_of(std::string_view file_bytes, std::string_view api_url,
                                              std::string_view account);

}  // namespace kept_list
