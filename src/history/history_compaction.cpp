// Compaction: a file rewritten with the day before last folded into hours
// and the oldest dropped at the bounds. Two passes over the bytes: the first
// measures what each hour would keep, the second writes from the hour the
// bounds leave.

#include <algorithm>
#include <map>
#include <unordered_map>

#include "history/history.hpp"

namespace history {
namespace {

struct FrameInfo {
    std::int64_t time = no_time;
    /// The state a file starts with: no data of its own to drop.
    bool snapshot = false;
};

std::int64_t frame_time_of(std::int64_t current, std::int64_t t) {
    return std::max(current, t);
}

/// Pass one: each frame's time, each peer's last mention, and what each hour
/// would take in the rewritten file.
class Measure : public RecordVisitor {
public:
    explicit Measure(std::int64_t fold_before) : m_fold_before(fold_before) {}

    void peer(std::uint32_t index, std::string_view id, std::string_view name) override {
        if (index == last_mention.size()) {
            last_mention.push_back(no_time);
            m_counted_hour.push_back(no_time);
            table_bytes += 9 + id.size() + name.size() + 14;
        }
        m_pending_peers.push_back(index);
        m_frame_bytes += 9 + id.size() + name.size();
    }
    void event(std::int64_t at, std::uint32_t peer, EventKind kind) override {
        m_time = frame_time_of(m_time, at);
        mention(peer, at);
        const bool change = kind == EventKind::connected || kind == EventKind::disconnected;
        if (at < m_fold_before) {
            if (!change) m_frame_bytes += 4;
            if (m_counted_hour[peer] != hour_of(at)) {
                m_counted_hour[peer] = hour_of(at);
                m_frame_bytes += 12;
            }
        } else {
            m_frame_bytes += 4;
        }
    }
    void observed(std::int64_t, std::int64_t to) override {
        m_time = frame_time_of(m_time, to);
        m_frame_bytes += 17;
    }
    void last_seen(std::uint32_t peer, std::int64_t) override {
        m_mentioned.push_back(peer);
        m_frame_bytes += 13;
    }
    void summary(std::int64_t hour, const SummaryEntry& entry) override {
        m_time = frame_time_of(m_time, hour);
        mention(entry.peer, hour);
        m_frame_bytes += 12;
    }
    void snapshot_taken(std::int64_t at) override {
        m_snapshot = true;
        snapshot_at = std::max(snapshot_at, at);
    }
    void frame_end(std::size_t) override {
        // A snapshot stands before the time it was taken at: the state it
        // holds comes before anything kept from then on.
        if (m_snapshot) m_time = snapshot_at - 1;
        // A frame of names alone (no time of its own) belongs with the last one.
        if (m_time == no_time) m_time = frames.empty() ? 0 : frames.back().time;

        for (auto peer : m_pending_peers) mention(peer, m_time);
        for (auto peer : m_mentioned) mention(peer, m_time);
        m_pending_peers.clear();
        m_mentioned.clear();
        frames.push_back(FrameInfo{m_time, m_snapshot});
        m_snapshot = false;
        hour_bytes[hour_of(m_time)] += m_frame_bytes + 32;
        m_time = no_time;
        m_frame_bytes = 0;
    }

    std::vector<FrameInfo> frames;
    std::vector<std::int64_t> last_mention;
    std::map<std::int64_t, std::size_t> hour_bytes;
    std::size_t table_bytes = 0;
    std::int64_t snapshot_at = no_time;

private:
    void mention(std::uint32_t peer, std::int64_t t) { last_mention[peer] = std::max(last_mention[peer], t); }

    std::int64_t m_fold_before;
    std::int64_t m_time = no_time;
    bool m_snapshot = false;
    std::size_t m_frame_bytes = 0;
    std::vector<std::int64_t> m_counted_hour;
    std::vector<std::uint32_t> m_pending_peers;
    std::vector<std::uint32_t> m_mentioned;
};

struct PeerHour {
    PeerState start = PeerState::absent;
    std::vector<std::pair<std::int64_t, PeerState>> changes;
    unsigned disconnects = 0;
};

struct HourFold {
    FrameWriter kept;
    std::map<std::uint32_t, PeerHour> peers;  // by new index
};

/// The part of [from, to) inside `spans`, in ms.
std::int64_t observed_within(const std::vector<Span>& spans, std::int64_t from, std::int64_t to) {
    std::int64_t total = 0;
    for (const auto& span : spans) {
        const auto a = std::max(from, span.from);
        const auto b = std::min(to, span.to);
        if (b > a) total += b - a;
    }
    return total;
}

/// Pass two: replays everything, writes from `keep_from` on.
class Rewrite : public Replay {
public:
    Rewrite(const std::vector<FrameInfo>& frames, const std::vector<std::int64_t>& last_mention, std::int64_t keep_from,
            std::int64_t fold_before, std::int64_t history_since)
        : m_frames(frames), m_last_mention(last_mention), m_keep_from(keep_from), m_fold_before(fold_before) {
        out = header(history_since);
    }

    void peer(std::uint32_t index, std::string_view id, std::string_view name) override {
        // Begun first: a peer new in this frame is no part of the snapshot.
        const bool written = begin();
        Replay::peer(index, id, name);
        if (index == m_new_index.size()) m_new_index.push_back(unmapped);
        if (!written) return;
        auto& mapped = m_new_index[index];
        if (mapped == unmapped) mapped = m_next_index++;
        writer().peer(mapped, id, name);
    }
    void event(std::int64_t at, std::uint32_t peer, EventKind kind) override {
        const auto before = peers[peer].state;
        Replay::event(at, peer, kind);
        if (!begin()) return;
        const auto mapped = m_new_index[peer];
        if (folding()) {
            // Into the frame's hour, which is the one being folded now.
            const auto hour_start = hour_of(frame_time());
            auto& hour = m_hours[hour_start];
            auto [found, inserted] = hour.peers.try_emplace(mapped);
            if (inserted) found->second.start = before;
            found->second.changes.emplace_back(std::clamp(at, hour_start, hour_start + hour_ms - 1), state_after(kind));
            if (kind == EventKind::disconnected) ++found->second.disconnects;
            if (kind == EventKind::connected || kind == EventKind::disconnected) return;
        }
        const std::pair<std::uint32_t, EventKind> one{mapped, kind};
        add_event(at, one);
    }
    void observed(std::int64_t from, std::int64_t to) override {
        Replay::observed(from, to);
        if (!begin()) return;
        if (folding()) {
            add_span(m_spans, Span{from, to});
            m_hours[hour_of(frame_time())];
        } else {
            writer().observed(from, to);
        }
    }
    void last_seen(std::uint32_t peer, std::int64_t since) override {
        Replay::last_seen(peer, since);
        if (begin()) writer().last_seen(m_new_index[peer], since);
    }
    void summary(std::int64_t hour, const SummaryEntry& entry) override {
        Replay::summary(hour, entry);
        if (!begin()) return;
        SummaryEntry mapped = entry;
        mapped.peer = m_new_index[entry.peer];
        writer().summaries(hour, std::span(&mapped, 1));
    }
    // Taken into the state (its frame comes before what is kept); the
    // rewrite starts with a snapshot of its own.
    void snapshot(std::int64_t at, const SnapshotEntry& entry) override { Replay::snapshot(at, entry); }
    void frame_end(std::size_t) override {
        if (m_started && !folding()) {
            flush_hours(std::numeric_limits<std::int64_t>::max());
            flush_events();
            if (!m_raw.empty()) out += m_raw.take_frame();
        } else if (m_started) {
            flush_hours(hour_of(m_frames[m_frame].time));
        }
        ++m_frame;
    }

    /// Ends the file.
    std::string finish() {
        begin_snapshot();
        flush_hours(std::numeric_limits<std::int64_t>::max());
        return std::move(out);
    }

    std::string out;

private:
    static constexpr std::uint32_t unmapped = 0xFFFFFFFFu;

    std::int64_t frame_time() const { return m_frame < m_frames.size() ? m_frames[m_frame].time : no_time; }
    bool folding() const { return frame_time() < m_fold_before; }

    /// Whether the current frame is written; writes the snapshot before the first that is.
    bool begin() {
        if (m_started) return true;
        if (frame_time() < m_keep_from) return false;
        begin_snapshot();
        return true;
    }

    void begin_snapshot() {
        if (m_started) return;
        m_started = true;
        FrameWriter head;
        std::vector<SnapshotEntry> entries;
        for (std::uint32_t index = 0; index < peers.size(); ++index) {
            const auto& p = peers[index];
            if (p.state == PeerState::absent && m_last_mention[index] < m_keep_from) continue;
            m_new_index[index] = m_next_index++;
            head.peer(m_new_index[index], p.id, p.name);
            if (p.state != PeerState::absent)
                entries.push_back(SnapshotEntry{m_new_index[index], p.state, p.since_before, p.since});
        }
        head.snapshot(m_keep_from, entries);
        if (!head.empty()) out += head.take_frame();
    }

    FrameWriter& target() {
        if (!folding()) return m_raw;
        return m_hours[hour_of(frame_time())].kept;
    }

    /// Where the next record goes, after the events before it.
    FrameWriter& writer() {
        flush_events();
        return target();
    }

    /// Events of one time into one record, as they were written.
    void add_event(std::int64_t at, std::pair<std::uint32_t, EventKind> event) {
        FrameWriter& into = target();
        if (m_events_into != &into || m_events_at != at) flush_events();
        m_events_into = &into;
        m_events_at = at;
        m_events.push_back(event);
    }

    void flush_events() {
        if (m_events.empty()) return;
        m_events_into->events(m_events_at, m_events);
        m_events.clear();
    }

    void flush_hours(std::int64_t before_hour) {
        flush_events();
        while (!m_hours.empty() && m_hours.begin()->first < before_hour) {
            const auto hour = m_hours.begin()->first;
            auto fold = std::move(m_hours.begin()->second);
            m_hours.erase(m_hours.begin());
            std::vector<Span> inside;
            for (const auto& span : m_spans) {
                const auto a = std::max(span.from, hour);
                const auto b = std::min(span.to, hour + hour_ms);
                if (b >= a && span.to >= hour && span.from < hour + hour_ms) inside.push_back(Span{a, b});
            }
            for (const auto& span : inside) fold.kept.observed(span.from, span.to);
            std::vector<SummaryEntry> entries;
            for (auto& [peer, peer_hour] : fold.peers) {
                std::int64_t connected = 0, offline = 0;
                auto state = peer_hour.start;
                auto from = hour;
                const auto add = [&](std::int64_t to) {
                    const auto seen = observed_within(inside, from, to);
                    if (state == PeerState::connected)
                        connected += seen;
                    else if (state == PeerState::offline)
                        offline += seen;
                };
                for (const auto& [at, next] : peer_hour.changes) {
                    add(at);
                    from = at;
                    state = next;
                }
                add(hour + hour_ms);
                SummaryEntry entry;
                entry.peer = peer;
                entry.observed_s =
                    static_cast<std::uint16_t>(std::min<std::int64_t>((connected + offline) / 1000, 3600));
                entry.connected_s =
                    static_cast<std::uint16_t>(std::min<std::int64_t>(connected / 1000, entry.observed_s));
                entry.last_change_s = static_cast<std::uint16_t>(
                    std::clamp<std::int64_t>((peer_hour.changes.back().first - hour) / 1000, 0, 3599));
                entry.disconnects = static_cast<std::uint8_t>(std::min(peer_hour.disconnects, 255u));
                entry.end_state = state;
                entries.push_back(entry);
            }
            fold.kept.summaries(hour, entries);
            if (!fold.kept.empty()) out += fold.kept.take_frame();
            // Spans ending before the next hour are no longer needed.
            std::erase_if(m_spans, [&](const Span& span) { return span.to < hour; });
        }
    }

    const std::vector<FrameInfo>& m_frames;
    const std::vector<std::int64_t>& m_last_mention;
    std::int64_t m_keep_from;
    std::int64_t m_fold_before;
    std::size_t m_frame = 0;
    bool m_started = false;
    std::vector<std::uint32_t> m_new_index;
    std::uint32_t m_next_index = 0;
    std::map<std::int64_t, HourFold> m_hours;
    std::vector<Span> m_spans;
    FrameWriter m_raw;
    std::vector<std::pair<std::uint32_t, EventKind>> m_events;
    FrameWriter* m_events_into = nullptr;
    std::int64_t m_events_at = no_time;
};

}  // namespace

std::expected<std::string, std::string> compact_history(std::string_view bytes, std::int64_t at,
                                                        std::size_t target_bytes) {
    const auto fold_before = hour_of(at - raw_ms);
    const auto kept_from = at - kept_days * day_ms;
    Measure measure(fold_before);
    const auto reading = read_history(bytes, measure);
    if (!reading.problem.empty()) return std::unexpected("The history does not read: " + reading.problem);

    // The newest hours that fit, with room for the peer table and a snapshot.
    auto keep_from = std::max(kept_from, measure.snapshot_at);
    std::size_t total = header_bytes + measure.table_bytes + 64;
    for (auto hour = measure.hour_bytes.rbegin(); hour != measure.hour_bytes.rend(); ++hour) {
        if (hour->first + hour_ms <= kept_from) break;
        total += hour->second;
        if (total > target_bytes) {
            keep_from = std::max(kept_from, hour->first + hour_ms);
            break;
        }
    }
    const bool drops = !measure.frames.empty() && std::ranges::any_of(measure.frames, [&](const FrameInfo& frame) {
        return !frame.snapshot && frame.time < keep_from;
    });
    auto history_since = drops ? std::max(keep_from, reading.history_since) : reading.history_since;
    // Estimates miss when one hour holds most of the file: drop more until it fits.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Rewrite rewrite(measure.frames, measure.last_mention, keep_from, fold_before, history_since);
        const auto again = read_history(bytes.substr(0, reading.valid_bytes), rewrite);
        if (!again.problem.empty()) return std::unexpected("The history does not read: " + again.problem);
        auto out = rewrite.finish();
        if (out.size() <= target_bytes) return out;
        keep_from = std::max(keep_from, at - (at - keep_from) / 2);
        history_since = keep_from;
    }
    return std::unexpected("The history cannot be kept within " + std::to_string(target_bytes >> 20) + " MiB");
}

}  // namespace history
