// The queries over a file's bytes: one peer's stretches and the events.
// Each holds only what it answers with, never the whole history.

#include <algorithm>
#include <deque>
#include <limits>

#include <unicode/unistr.h>

#include "history/history.hpp"

namespace history {
namespace {

/// A folded hour or day.
struct Folded {
    std::int64_t length;
    Summary summary;
};

/// A peer's state from `at` on: a plain state, or a folded hour or day.
struct Segment {
    std::int64_t at;
    PeerState state;
    // When set, `state` is only a placeholder, and the share in the summary tells how the time was
    // spent.
    std::optional<Folded> folded;
};

// Gathers one peer's history while the records are read. `segments` says which state the peer was
// in from when on, `spans` when the app was observing at all. The stretches need both, because a
// state runs on in `segments` through time in which nobody was watching.
class PeerQuery : public Replay {
public:
    PeerQuery(std::string_view peer, std::int64_t from, std::int64_t to) : m_peer(peer), m_from(from), m_to(to) {}

    void peer(std::uint32_t index, std::string_view id, std::string_view name) override {
        Replay::peer(index, id, name);
        // Until the peer's own record has come, m_index is empty and equals no index, so the
        // checks in the other methods pass over the records before it. The first index found
        // stays.
        if (!m_index && id == m_peer) m_index = index;
    }
    void event(std::int64_t at, std::uint32_t peer, EventKind kind) override {
        Replay::event(at, peer, kind);
        if (peer != m_index) return;
        push(Segment{at, state_after(kind), std::nullopt});
        // Both ends of the range count, so a range with from equal to to can still report a
        // disconnect at that moment.
        if (kind == EventKind::disconnected && at >= m_from && at <= m_to) ++disconnects;
    }
    void observed(std::int64_t from, std::int64_t to) override {
        Replay::observed(from, to);
        // Spans are kept whole even where they reach past the range: add_summary lays out a full
        // hour or day and cuts it to the range only afterwards.
        if (to >= m_from && from <= m_to) add_span(spans, Span{from, to});
    }
    void summary(std::int64_t from, std::int64_t length, std::uint32_t peer, Summary summary) override {
        if (peer != m_index) return;
        // The summary replaces what its kept events said within it; what
        // follows it is told by the next summary or the fold end.
        while (!segments.empty() && segments.back().at >= from) segments.pop_back();
        push(Segment{from, PeerState::absent, Folded{length, summary}});
        // A filler that ends the hour or day. Without it the folded segment would run on to the
        // next record, while add_summary stops at the start plus the length, which would leave a
        // hole in the stretches.
        push(Segment{from + length, PeerState::absent, std::nullopt});
        // A summary does not say when its disconnects happened, so they count in full or not at
        // all, by where the hour or day starts.
        if (from >= m_from && from < m_to) disconnects += summary.disconnects;
    }
    void snapshot(std::int64_t at, const SnapshotEntry& entry) override {
        Replay::snapshot(at, entry);
        if (entry.peer == m_index) push(Segment{at, entry.state, std::nullopt});
    }
    void fold_end(std::int64_t at, const SnapshotEntry& entry) override {
        Replay::fold_end(at, entry);
        if (entry.peer == m_index) push(Segment{at, entry.state, std::nullopt});
    }

    std::optional<std::uint32_t> target() const { return m_index; }

    std::vector<Segment> segments;
    std::vector<Span> spans;
    std::size_t disconnects = 0;

private:
    // Keeps `segments` in ascending order, with at most one entry at or before the range's start.
    // With m_from 100, states at 40, 90 and 130 leave 90 and 130: 90 clears 40, and 130 is
    // appended.
    void push(Segment segment) {
        if (segment.at > m_to) return;
        // A time earlier than the last segment's is raised to it, since the query ends each
        // segment where the next begins.
        if (!segments.empty()) segment.at = std::max(segment.at, segments.back().at);
        // Of what lies before the range only the last state counts.
        if (segment.at <= m_from) segments.clear();
        // A later state at the same time replaces the earlier one. An hour from 10:00 leaves a
        // filler at 11:00, and a fold end at 11:00 takes its place. A folded segment is not
        // replaced this way.
        if (!segments.empty() && segments.back().at == segment.at && !segments.back().folded) segments.pop_back();
        segments.push_back(std::move(segment));
    }

    // A view of the caller's text, which must outlive the query.
    std::string_view m_peer;
    std::int64_t m_from;
    std::int64_t m_to;
    std::optional<std::uint32_t> m_index;
};

StretchState shown(PeerState state) {
    switch (state) {
    case PeerState::connected: return StretchState::connected;
    case PeerState::offline: return StretchState::offline;
    case PeerState::absent: break;
    }
    return StretchState::unobserved;
}

// Builds the answer's list without empty stretches and with touching ones of the same state
// joined. Stretches must be added in ascending order, because a new one is compared with the last
// entry only.
class Stretches {
public:
    void add(std::int64_t from, std::int64_t to, StretchState state) {
        if (to <= from) return;
        if (!list.empty() && list.back().state == state && list.back().to >= from) {
            list.back().to = std::max(list.back().to, to);
            return;
        }
        list.push_back(Stretch{from, to, state});
    }
    /// [from, to) in `state` where observed, unobserved elsewhere.
    void add_observed(const std::vector<Span>& spans, std::int64_t from, std::int64_t to, StretchState state) {
        // Spans must ascend, as one that ends behind the cursor is skipped. For [0, 100) connected
        // with spans 20 to 50 and 70 to 120, this adds unobserved to 20, connected to 50,
        // unobserved to 70 and connected to 100.
        auto cursor = from;
        for (const auto& span : spans) {
            if (span.to <= cursor || span.from >= to) continue;
            add(cursor, std::max(cursor, span.from), StretchState::unobserved);
            const auto end = std::min(to, span.to);
            add(std::max(cursor, span.from), end, state);
            cursor = end;
        }
        add(cursor, to, StretchState::unobserved);
    }
    std::vector<Stretch> list;
};

/// A folded hour or day as stretches: its observed time split by its share,
/// the part of the state that follows it last.
void add_summary(Stretches& out, const std::vector<Span>& spans, std::int64_t from, std::int64_t to, std::int64_t start,
                 const Folded& folded, bool ends_connected) {
    // The split is worked out over the whole hour or day, even if the range covers only a part of
    // it, because the share holds for the whole.
    const auto end = start + folded.length;
    std::int64_t observed = 0;
    for (const auto& span : spans)
        observed += std::max<std::int64_t>(0, std::min(span.to, end) - std::max(span.from, start));
    // An hour observed throughout with share 200 gives 3,600,000 * 200 / 250 = 2,880,000 ms
    // connected, 48 minutes. Offline is taken as the remainder, 12 minutes, so rounding loses no
    // time.
    const std::int64_t connected = observed * folded.summary.share / share_steps;
    const std::int64_t offline = observed - connected;
    std::pair<std::int64_t, StretchState> parts[] = {{connected, StretchState::connected},
                                                     {offline, StretchState::offline}};
    // Connected time comes first by default. If the peer is connected afterwards, offline goes
    // first, so that the connected part runs into what follows.
    if (ends_connected) std::swap(parts[0], parts[1]);
    auto part = std::begin(parts);
    std::int64_t left = part->first;
    auto cursor = start;
    for (const auto& span : spans) {
        auto a = std::max(span.from, start);
        const auto b = std::min(span.to, end);
        if (b <= a) continue;
        out.add(std::max(cursor, from), std::min(a, to), StretchState::unobserved);
        while (a < b) {
            while (left == 0 && part + 1 != std::end(parts)) left = (++part)->first;
            // If the last part is used up too, the rest of the span goes to it. A piece of 0 would
            // leave `a` where it is and the loop would not end.
            const auto piece = left == 0 ? b - a : std::min(left, b - a);
            // The cut to the range can turn a piece inside out, with its end before its start; add
            // drops those.
            out.add(std::max(a, from), std::min(a + piece, to), part->second);
            a += piece;
            left = std::max<std::int64_t>(0, left - piece);
        }
        cursor = b;
    }
    out.add(std::max(cursor, from), std::min(end, to), StretchState::unobserved);
}

// Full Unicode case folding, which can change the length: "Straße" becomes "strasse" and is found
// by "STRASSE". Both sides of a comparison must go through it.
std::string fold_case(std::string_view text) {
    std::string folded;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .foldCase()
        .toUTF8String(folded);
    return folded;
}

// Keeps the newest events that match, in file order. It needs only the peers' ids and names, so it
// does without the states that Replay keeps.
class EventQuery : public RecordVisitor {
public:
    EventQuery(std::optional<std::int64_t> before, std::size_t limit, std::string_view name)
        : m_before(before), m_limit(limit), m_name(fold_case(name)) {}

    void peer(std::uint32_t index, std::string_view id, std::string_view name) override {
        if (index == m_peers.size()) m_peers.push_back(Named{id, name, false});
        m_peers[index].name = name;
        // Matched once for each name record instead of at each event. An event is judged and
        // reported under the name its peer had at that point in the file, so a rename leaves
        // earlier events as they were.
        m_peers[index].matches = m_name.empty() || fold_case(name).find(m_name) != std::string::npos;
    }
    void event(std::int64_t at, std::uint32_t peer, EventKind kind) override {
        if (m_before && at >= *m_before) return;
        const auto& named = m_peers[peer];
        if (!named.matches || m_limit == 0) return;
        events.push_back(Event{kind_of(kind), std::string(named.id), std::string(named.name), at});
        // Drops the oldest, so memory stays bounded by the limit: with limit 2, events at 1, 2 and
        // 3 leave 2 and 3.
        if (events.size() > m_limit) events.pop_front();
    }
    void folded_until(std::int64_t at) override { events_since = at; }

    std::deque<Event> events;
    std::optional<std::int64_t> events_since;

private:
    struct Named {
        // Views, not copies: they must stay valid until the read ends, since event() makes its
        // strings from them.
        std::string_view id;
        std::string_view name;
        bool matches;
    };
    std::optional<std::int64_t> m_before;
    std::size_t m_limit;
    std::string m_name;
    std::vector<Named> m_peers;
};

std::optional<std::int64_t> since_of(std::int64_t history_since) {
    return history_since == no_time ? std::nullopt : std::optional(history_since);
}

}  // namespace

Kind kind_of(EventKind kind) {
    switch (kind) {
    case EventKind::joined_connected:
    // Whether the peer was connected when it joined is not told to the caller.
    case EventKind::joined_offline: return Kind::joined;
    case EventKind::removed: return Kind::removed;
    case EventKind::connected: return Kind::connected;
    case EventKind::disconnected: break;
    }
    return Kind::disconnected;
}

std::string_view kind_name(Kind kind) {
    switch (kind) {
    case Kind::joined: return "joined";
    case Kind::removed: return "removed";
    case Kind::connected: return "connected";
    case Kind::disconnected: break;
    }
    return "disconnected";
}

std::expected<PeerHistory, std::string> query_peer_history(std::string_view bytes, const std::vector<Span>& pending,
                                                           std::string_view peer, std::int64_t from, std::int64_t to) {
    if (to < from) return std::unexpected("The history's range ends before it starts");
    PeerQuery query(peer, from, to);
    const auto reading = read_history(bytes, query);
    if (!reading.problem.empty()) return std::unexpected("The history does not read: " + reading.problem);
    for (const auto& span : pending) {
        if (span.to >= from && span.from <= to) add_span(query.spans, span);
    }

    PeerHistory answer;
    answer.history_since = since_of(reading.history_since);
    answer.disconnects = query.disconnects;
    if (const auto index = query.target()) {
        const auto& p = query.peers[*index];
        // This is the state at the end of the file, whatever the range asked for. For an absent or
        // unknown peer the fields keep their defaults.
        if (p.state != PeerState::absent) {
            answer.state = shown(p.state);
            answer.since = p.since;
            answer.since_before = p.since_before;
        }
    }

    Stretches stretches;
    const auto& segments = query.segments;
    auto cursor = from;
    // Nothing is known of the peer before its first segment, so that time is unobserved even where
    // spans cover it. A peer not in the file gets the whole range this way.
    if (segments.empty() || segments.front().at > from) {
        const auto end = segments.empty() ? to : std::min(to, segments.front().at);
        stretches.add(from, end, StretchState::unobserved);
        cursor = end;
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& segment = segments[i];
        const auto end = i + 1 < segments.size() ? std::min(segments[i + 1].at, to) : to;
        const auto start = std::max(segment.at, from);
        if (end <= start) continue;
        if (segment.folded) {
            // The state after the summary: the next one that is not a filler.
            bool ends_connected = false;
            for (auto next = i + 1; next < segments.size(); ++next) {
                if (segments[next].folded) {
                    // A summary does not tell its opening state, so one connected for at least
                    // half its observed time stands for connected: a share of 125 gives 250 and
                    // passes, 124 gives 248 and does not.
                    ends_connected = segments[next].folded->summary.share * 2 >= share_steps;
                    break;
                }
                if (segments[next].state != PeerState::absent) {
                    ends_connected = segments[next].state == PeerState::connected;
                    break;
                }
            }
            add_summary(stretches, query.spans, start, end, segment.at, *segment.folded, ends_connected);
        } else
            stretches.add_observed(query.spans, start, end, shown(segment.state));
        cursor = end;
    }
    stretches.add(cursor, to, StretchState::unobserved);
    answer.stretches = std::move(stretches.list);

    std::int64_t connected = 0, observed = 0;
    for (const auto& stretch : answer.stretches) {
        if (stretch.state == StretchState::unobserved) continue;
        observed += stretch.to - stretch.from;
        if (stretch.state == StretchState::connected) connected += stretch.to - stretch.from;
    }
    // Unobserved time is in neither sum: 48 minutes connected and 12 offline give 0.8 however long
    // the range is. With nothing observed the share stays empty, which also avoids dividing by
    // zero.
    if (observed > 0) answer.connected_share = static_cast<double>(connected) / static_cast<double>(observed);
    return answer;
}

std::expected<EventPage, std::string> query_events(std::string_view bytes, std::optional<std::int64_t> before,
                                                   std::size_t limit, std::string_view name) {
    EventQuery query(before, std::min(limit, max_event_page), name);
    const auto reading = read_history(bytes, query);
    if (!reading.problem.empty()) return std::unexpected("The history does not read: " + reading.problem);
    EventPage page;
    page.history_since = since_of(reading.history_since);
    page.events_since = query.events_since;
    // The deque runs from oldest to newest; the page is filled in reverse, with the newest first.
    page.events.assign(query.events.rbegin(), query.events.rend());
    return page;
}

}  // namespace history
