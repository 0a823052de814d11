/*
 * Frames a peer list's JSON text with a head naming its URL and account, and takes it out again by
 * comparing bytes. Saving and loading build that head with the same function, so the peers text
 * comes back unchanged, as a view. Only the peers part is ever parsed, to check it.
 */
#include "kept_list/kept_list_text.hpp"

#include <nlohmann/json.hpp>

#include "velmora/peer_list/peer_list_reader.hpp"

namespace kept_list {
namespace {

// Changing the key order, spacing or escaping here makes files already written fail the comparison
// in kept_text_of.
std::string file_head(std::string_view api_url, std::string_view account) {
    const auto json_text = [](std::string_view text) {
        // With `replace`, invalid UTF-8 becomes U+FFFD; the default handler would throw.
        return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    std::string head = "{\"apiUrl\":" + json_text(api_url);
    if (!account.empty()) head += ",\"account\":" + json_text(account);
    return head + ",\"peers\":";
}

}  // namespace

std::optional<std::string> peer_list_problem(std::string_view peers_json) {
    return peer_list_problem(velmora::read_peer_list(peers_json));
}

// Reports the first problem found; a list without peers passes.
std::optional<std::string> peer_list_problem(const velmora::PeerListReading& reading) {
    if (reading.error) return *reading.error;
    for (const auto& peer : reading.peers) {
        if (peer.id.empty() || peer.name.empty()) return std::string("a peer without an id or a name");
        for (const auto& group : peer.groups) {
            if (group.id.empty() || group.name.empty()) return std::string("a group without an id or a name");
        }
    }
    return std::nullopt;
}

// The result views `peers_json`, so the caller's text must outlive it.
KeptFilePieces kept_file_pieces(std::string_view api_url, std::string_view account, std::string_view peers_json) {
    return {file_head(api_url, account), peers_json};
}

std::string kept_file_bytes(std::string_view api_url, std::string_view account, std::string_view peers_json) {
    std::string bytes;
    for (const auto piece : kept_file_pieces(api_url, account, peers_json).pieces()) bytes.append(piece);
    return bytes;
}

std::optional<std::string_view> kept_text_of(std::string_view file_bytes, std::string_view api_url,
                                             std::string_view account) {
    // The file is ours only in the exact form kept_file_bytes writes: it is
    // never parsed whole, nor written out again.
    const std::string head = file_head(api_url, account);
    if (!file_bytes.starts_with(head) || file_bytes.size() < head.size() + 1 || !file_bytes.ends_with('}'))
        return std::nullopt;
    // Drops the head and the closing brace: `{"apiUrl":"u","peers":[]}` has 25 bytes and a head of
    // 22, leaving the 2 of `[]`.
    return file_bytes.substr(head.size(), file_bytes.size() - head.size() - 1);
}

std::optional<std::string_view> kept_peers_of(std::string_view file_bytes, std::string_view api_url,
                                              std::string_view account) {
    const auto peers = kept_text_of(file_bytes, api_url, account);
    if (!peers || peer_list_problem(*peers)) return std::nullopt;
    return peers;
}

}  // namespace kept_list
