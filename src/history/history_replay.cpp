/*
 * Rebuilds what is known of each peer by applying a history's records in the order they come. A
 * peer record gives an index its place in the table, and later records name the peer by that index
 * alone. Joining spans stands apart from the replay and works on any sorted, disjoint list.
 */
#include "history/history_replay.hpp"

#include <algorithm>

namespace history {

void add_span(std::vector<Span>& spans, Span span) {
    auto at =
        std::lower_bound(spans.begin(), spans.end(), span, [](const Span& a, const Span& b) { return a.to < b.from; });
    auto end = at;
    // `span` grows as it swallows others, and the grown end is what the next one is compared with:
    // adding [10,25] to [0,10] [20,30] [40,50] gives [0,30] [40,50].
    while (end != spans.end() && end->from <= span.to) {
        span.from = std::min(span.from, end->from);
        span.to = std::max(span.to, end->to);
        ++end;
    }
    at = spans.erase(at, end);
    spans.insert(at, span);
}

PeerState state_after(EventKind kind) {
    switch (kind) {
    case EventKind::joined_connected:
    case EventKind::connected: return PeerState::connected;
    case EventKind::joined_offline:
    case EventKind::disconnected: return PeerState::offline;
    case EventKind::removed: break;
    }
    return PeerState::absent;
}

void Replay::peer(std::uint32_t index, std::string_view id, std::string_view name) {
    if (index == peers.size())
        peers.push_back(ReplayPeer{id, name});
    else
        peers[index].name = name;
}

void Replay::event(std::int64_t at, std::uint32_t peer, EventKind kind) {
    auto& p = peers[peer];
    p.state = state_after(kind);
    p.since = at;
    // A peer that joins was first met in this state, so when the state really began is unknown.
    p.since_before = kind == EventKind::joined_connected || kind == EventKind::joined_offline;
    last_time = std::max(last_time, at);
    if ((kind == EventKind::connected || kind == EventKind::disconnected) && first_raw_change == no_time)
        first_raw_change = at;
}

void Replay::observed(std::int64_t from, std::int64_t to) {
    // A stretch that starts outside the last one replaces it: after [100,200], 150 to 260 gives
    // [100,260], but 300 to 310 gives [300,310].
    if (last_span && from <= last_span->to && from >= last_span->from)
        last_span->to = std::max(last_span->to, to);
    else
        last_span = Span{from, to};
}

void Replay::last_seen(std::uint32_t peer, std::int64_t since) {
    auto& p = peers[peer];
    // Only an offline peer takes the time, so the event that made it offline has to be recorded
    // first.
    if (p.state != PeerState::offline) return;
    p.since = since;
    p.since_before = false;
}

void Replay::snapshot(std::int64_t at, const SnapshotEntry& entry) {
    auto& p = peers[entry.peer];
    p.state = entry.state;
    p.since = entry.since;
    p.since_before = entry.since_before;
    last_time = std::max(last_time, at);
}

void Replay::fold_end(std::int64_t at, const SnapshotEntry& entry) {
    // The qualified call is not virtual: a derived class's own snapshot is not run for a fold's
    // end.
    Replay::snapshot(at, entry);
}

}  // namespace history
