#include "velmora/peer_list/peer_list_writer.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "velmora/peer_list/detail/json_string.hpp"

namespace velmora {
namespace {

// The list is walked twice by the same code: once to measure the text, once
// to write it into a string of that size. Sharing the walk keeps the two in
// step.

template <typename Sink>
void emit_optional(Sink& sink, const std::optional<std::string_view>& text) {
    if (text) {
        sink.text(*text);
    } else {
        sink.raw("null");
    }
}

template <typename Sink>
void emit_group(Sink& sink, const PeerGroup& group) {
    sink.raw(R"({"id":)");
    sink.text(group.id);
    sink.raw(R"(,"name":)");
    sink.text(group.name);
    sink.raw(R"(,"peers_count":)");
    if (group.peers_count) {
        sink.count(*group.peers_count);
    } else {
        sink.raw("null");
    }
    sink.raw("}");
}

template <typename Sink>
void emit_peer(Sink& sink, const Peer& peer) {
    sink.raw(R"({"id":)");
    sink.text(peer.id);
    sink.raw(R"(,"name":)");
    sink.text(peer.name);
    sink.raw(R"(,"hostname":)");
    emit_optional(sink, peer.hostname);
    sink.raw(R"(,"ip":)");
    emit_optional(sink, peer.ip);
    sink.raw(R"(,"ipv6":)");
    emit_optional(sink, peer.ipv6);
    // Two calls rather than one with either text: each copy keeps a fixed size.
    if (peer.connected) {
        sink.raw(R"(,"connected":true,"last_seen":)");
    } else {
        sink.raw(R"(,"connected":false,"last_seen":)");
    }
    emit_optional(sink, peer.last_seen);
    sink.raw(R"(,"os":)");
    emit_optional(sink, peer.os);
    sink.raw(R"(,"dns_label":)");
    emit_optional(sink, peer.dns_label);
    sink.raw(R"(,"groups":[)");
    for (std::size_t i = 0; i < peer.groups.size(); ++i) {
        if (i != 0) sink.raw(",");
        emit_group(sink, peer.groups[i]);
    }
    sink.raw(R"(],"version":)");
    emit_optional(sink, peer.version);
    sink.raw(R"(,"city_name":)");
    emit_optional(sink, peer.city_name);
    sink.raw(R"(,"country_code":)");
    emit_optional(sink, peer.country_code);
    sink.raw("}");
}

template <typename Sink>
void emit_list(Sink& sink, const std::vector<Peer>& peers) {
    sink.raw("[");
    for (std::size_t i = 0; i < peers.size(); ++i) {
        if (i != 0) sink.raw(",");
        emit_peer(sink, peers[i]);
    }
    sink.raw("]");
}

// Counts the bytes, texts either as they are or escaped.
template <bool Escaped>
struct Measure {
    std::size_t size = 0;

    void raw(std::string_view fixed) { size += fixed.size(); }
    void text(std::string_view text) {
        if constexpr (Escaped) {
            size += detail::json_string_size(text);
        } else {
            size += text.size() + 2;
        }
    }
    void count(std::uint32_t value) {
        char digits[10];
        size += static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    }
};

// Writes into space the matching Measure has sized.
template <bool Escaped>
struct Write {
    char* at;
    bool plain = true;  // no text needed escaping (unescaped writing only)

    void raw(std::string_view fixed) {
        std::memcpy(at, fixed.data(), fixed.size());
        at += fixed.size();
    }
    void text(std::string_view text) {
        if constexpr (Escaped) {
            at = detail::write_json_string(at, text);
        } else {
            *at++ = '"';
            plain &= detail::copy_plain_text(at, text);
            at += text.size();
            *at++ = '"';
        }
    }
    void count(std::uint32_t value) { at = std::to_chars(at, at + 10, value).ptr; }
};

template <bool Escaped>
std::optional<std::string> write_list(const std::vector<Peer>& peers) {
    Measure<Escaped> measure;
    emit_list(measure, peers);
    bool plain = true;
    std::string out;
    // Returns the length written, not the one passed in: libstdc++ 12 may
    // pass a grown capacity there.
    out.resize_and_overwrite(measure.size, [&](char* data, std::size_t) {
        Write<Escaped> write{.at = data};
        emit_list(write, peers);
        plain = write.plain;
        return static_cast<std::size_t>(write.at - data);
    });
    if (!plain) return std::nullopt;
    return out;
}

}  // namespace

std::string write_peer_list(const std::vector<Peer>& peers) {
    // Texts almost never need escaping, so the list is first sized and written
    // taking them as they are, checking each while copying it; only a list with
    // something to escape is measured and written again, exactly.
    if (std::optional<std::string> plain = write_list<false>(peers)) return std::move(*plain);
    return std::move(*write_list<true>(peers));
}

}  // namespace velmora
