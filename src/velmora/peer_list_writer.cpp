#include "velmora/peer_list_writer.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "velmora/json_string.hpp"

namespace velmora {
namespace {

// The list is walked twice by the same code: once to measure the text
// exactly, once to write it into a string of that size. Sharing the walk
// keeps the two in step.

template <typename Sink>
void emit_optional(Sink& sink, const std::optional<std::string>& text) {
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
    sink.raw(peer.connected ? R"(,"connected":true,"last_seen":)" : R"(,"connected":false,"last_seen":)");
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

// Counts the bytes, and notes whether any text needs escaping.
struct Measure {
    std::size_t size = 0;
    bool escapes = false;

    void raw(std::string_view fixed) { size += fixed.size(); }
    void text(std::string_view text) {
        const std::size_t written = detail::json_string_size(text);
        escapes |= written != text.size() + 2;
        size += written;
    }
    void count(std::uint32_t value) {
        char digits[10];
        size += static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    }
};

// Writes into space Measure has sized. Without escapes anywhere, texts are
// copied as they are, with no second scan.
template <bool Escapes>
struct Write {
    char* at;

    void raw(std::string_view fixed) {
        std::memcpy(at, fixed.data(), fixed.size());
        at += fixed.size();
    }
    void text(std::string_view text) {
        if constexpr (Escapes) {
            at = detail::write_json_string(at, text);
        } else {
            *at++ = '"';
            if (!text.empty()) std::memcpy(at, text.data(), text.size());
            at += text.size();
            *at++ = '"';
        }
    }
    void count(std::uint32_t value) { at = std::to_chars(at, at + 10, value).ptr; }
};

}  // namespace

std::string write_peer_list(const std::vector<Peer>& peers) {
    Measure measure;
    emit_list(measure, peers);
    std::string out;
    // Returns the length written, not the one passed in: libstdc++ 12 may
    // pass a grown capacity there.
    out.resize_and_overwrite(measure.size, [&](char* data, std::size_t) {
        char* end = nullptr;
        if (measure.escapes) {
            Write<true> write{data};
            emit_list(write, peers);
            end = write.at;
        } else {
            Write<false> write{data};
            emit_list(write, peers);
            end = write.at;
        }
        return static_cast<std::size_t>(end - data);
    });
    return out;
}

}  // namespace velmora
