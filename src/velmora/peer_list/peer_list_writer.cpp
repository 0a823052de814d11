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
    sink.last_seen_begin();
    emit_optional(sink, peer.last_seen);
    sink.last_seen_end();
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
        sink.record_end();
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
    void record_end() {}
    void last_seen_begin() {}
    void last_seen_end() {}
};

/// Where a written list's records and their last_seen values lie; null when not wanted.
struct Marks {
    std::vector<std::size_t>* record_ends = nullptr;
    std::vector<std::pair<std::size_t, std::size_t>>* last_seen_values = nullptr;
};

// Writes into space the matching Measure has sized.
template <bool Escaped>
struct Write {
    char* start;
    char* at = start;
    bool plain = true;  // no text needed escaping (unescaped writing only)
    Marks marks;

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
    void record_end() {
        if (marks.record_ends) marks.record_ends->push_back(static_cast<std::size_t>(at - start));
    }
    void last_seen_begin() {
        if (marks.last_seen_values) marks.last_seen_values->emplace_back(static_cast<std::size_t>(at - start), 0);
    }
    void last_seen_end() {
        if (marks.last_seen_values) marks.last_seen_values->back().second = static_cast<std::size_t>(at - start);
    }
};

template <bool Escaped>
std::optional<std::string> write_list(const std::vector<Peer>& peers, Marks marks) {
    Measure<Escaped> measure;
    emit_list(measure, peers);
    bool plain = true;
    std::string out;
    if (marks.record_ends) {
        marks.record_ends->clear();
        marks.record_ends->reserve(peers.size());
    }
    if (marks.last_seen_values) {
        marks.last_seen_values->clear();
        marks.last_seen_values->reserve(peers.size());
    }
    // Returns the length written, not the one passed in: libstdc++ 12 may
    // pass a grown capacity there.
    out.resize_and_overwrite(measure.size, [&](char* data, std::size_t) {
        Write<Escaped> write{.start = data, .marks = marks};
        emit_list(write, peers);
        plain = write.plain;
        return static_cast<std::size_t>(write.at - data);
    });
    if (!plain) return std::nullopt;
    return out;
}

// Texts almost never need escaping, so the list is first sized and written
// taking them as they are, checking each while copying it; only a list with
// something to escape is measured and written again, exactly.
std::string write_either(const std::vector<Peer>& peers, Marks marks = {}) {
    if (std::optional<std::string> plain = write_list<false>(peers, marks)) return std::move(*plain);
    return std::move(*write_list<true>(peers, marks));
}

}  // namespace

std::string write_peer_list(const std::vector<Peer>& peers) {
    return write_either(peers);
}

WrittenPeerList write_peer_list_records(const std::vector<Peer>& peers) {
    WrittenPeerList written;
    written.text =
        write_either(peers, {.record_ends = &written.record_ends, .last_seen_values = &written.last_seen_values});
    return written;
}

std::string_view WrittenPeerList::record(std::size_t index) const {
    // Records are separated by one comma; the first follows the opening bracket.
    const std::size_t begin = index == 0 ? 1 : record_ends[index - 1] + 1;
    return std::string_view(text).substr(begin, record_ends[index] - begin);
}

std::string_view WrittenPeerList::last_seen(std::size_t index) const {
    const auto [begin, end] = last_seen_values[index];
    return std::string_view(text).substr(begin, end - begin);
}

}  // namespace velmora
