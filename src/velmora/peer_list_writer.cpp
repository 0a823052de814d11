#include "velmora/peer_list_writer.hpp"

#include <charconv>
#include <optional>

#include "velmora/json_string.hpp"

namespace velmora {
namespace {

using detail::append_json_string;

void append_optional(std::string& out, const std::optional<std::string>& text) {
    if (text) {
        append_json_string(out, *text);
    } else {
        out += "null";
    }
}

void append_group(std::string& out, const PeerGroup& group) {
    out += "{\"id\":";
    append_json_string(out, group.id);
    out += ",\"name\":";
    append_json_string(out, group.name);
    out += ",\"peers_count\":";
    if (group.peers_count) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, *group.peers_count).ptr;
        out.append(digits, end);
    } else {
        out += "null";
    }
    out += '}';
}

void append_peer(std::string& out, const Peer& peer) {
    out += "{\"id\":";
    append_json_string(out, peer.id);
    out += ",\"name\":";
    append_json_string(out, peer.name);
    out += ",\"hostname\":";
    append_optional(out, peer.hostname);
    out += ",\"ip\":";
    append_optional(out, peer.ip);
    out += ",\"ipv6\":";
    append_optional(out, peer.ipv6);
    out += peer.connected ? ",\"connected\":true" : ",\"connected\":false";
    out += ",\"last_seen\":";
    append_optional(out, peer.last_seen);
    out += ",\"os\":";
    append_optional(out, peer.os);
    out += ",\"dns_label\":";
    append_optional(out, peer.dns_label);
    out += ",\"groups\":[";
    for (std::size_t i = 0; i < peer.groups.size(); ++i) {
        if (i != 0) out += ',';
        append_group(out, peer.groups[i]);
    }
    out += "],\"version\":";
    append_optional(out, peer.version);
    out += ",\"city_name\":";
    append_optional(out, peer.city_name);
    out += ",\"country_code\":";
    append_optional(out, peer.country_code);
    out += '}';
}

// The written size when nothing needs escaping, so one reservation usually
// holds the whole text.
std::size_t estimated_size(const std::vector<Peer>& peers) {
    constexpr std::size_t peer_punctuation = 200;  // keys, quotes, commas, nulls
    constexpr std::size_t group_punctuation = 48;
    std::size_t size = 2;
    const auto text = [](const std::optional<std::string>& value) { return value ? value->size() : 0; };
    for (const Peer& peer : peers) {
        size += peer_punctuation + peer.id.size() + peer.name.size() + text(peer.hostname) + text(peer.ip) +
                text(peer.ipv6) + text(peer.last_seen) + text(peer.os) + text(peer.dns_label) + text(peer.version) +
                text(peer.city_name) + text(peer.country_code);
        for (const PeerGroup& group : peer.groups) size += group_punctuation + group.id.size() + group.name.size();
    }
    return size;
}

}  // namespace

std::string write_peer_list(const std::vector<Peer>& peers) {
    std::string out;
    out.reserve(estimated_size(peers));
    out += '[';
    for (std::size_t i = 0; i < peers.size(); ++i) {
        if (i != 0) out += ',';
        append_peer(out, peers[i]);
    }
    out += ']';
    return out;
}

}  // namespace velmora
