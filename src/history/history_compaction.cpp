// Compaction: a file rewritten with its older events folded into hourly
// summaries, hours older than a week folded into days, and the oldest
// dropped at the bounds. Two passes over the bytes: the first measures what
// each hour takes as events and what it would take folded, the second writes.
//
// The raw window is the last day, shortened by whole hours while the file
// would not fit otherwise: at a high churn the events of the last hours stay
// and older changes are told by the summaries, so that the week's hours and
// the month's days still fit. Summaries are never unfolded.

#include <algorithm>
#include <map>
#include <unordered_map>

#include "history/history.hpp"

namespace history {
namespace {

/// Hours older than this are folded into days.
constexpr std::int64_t hourly_ms = 7 * day_ms;

struct FrameInfo {
    std::int64_t time = no_time;
    /// The state a file starts with: no data of its own to drop.
    bool snapshot = false;
};

/// What an hour takes in the rewritten file: as it is, or folded.
struct HourBytes {
    std::size_t raw = 0;
    std::size_t folded = 0;
};

/// Pass one: each frame's time, each peer's last mention, and what each hour
/// takes. Summaries and states are left out: the rewrite makes them anew.
class Measure : public RecordVisitor {
public:
    void peer(std::uint32_t index, std::string_view id, std::string_view name) override {
        if (index == last_mention.size()) {
            last_mention.push_back(no_time);
            table_bytes += 9 + id.size() + name.size();
        }
        m_pending_peers.push_back(index);
        add(9 + id.size() + name.size(), true);
    }
    void event(std::int64_t at, std::uint32_t peer, EventKind kind) override {
        m_time = std::max(m_time, at);
        mention(peer, at);
        add(4, kind != EventKind::connected && kind != EventKind::disconnected);
    }
    void observed(std::int64_t from, std::int64_t to) override {
        // The end of a span is the start of the next hour when it fills its own.
        m_time = std::max(m_time, std::max(from, to - 1));
        add(17, true);
    }
    void last_seen(std::uint32_t peer, std::int64_t) override {
        m_mentioned.push_back(peer);
        add(13, true);
    }
    void summary(std::int64_t from, std::int64_t, std::uint32_t peer, Summary) override {
        m_time = std::max(m_time, from);
        mention(peer, from);
    }
    void snapshot_taken(std::int64_t at) override {
        m_snapshot = true;
        snapshot_at = std::max(snapshot_at, at);
    }
    void folded_until(std::int64_t at) override {
        folded_to = std::max(folded_to, at);
        m_time = std::max(m_time, at - 1);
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
        if (!m_snapshot) {
            auto& hour = hours[hour_of(m_time)];
            hour.raw += m_raw + 8;
            hour.folded += m_folded;
        }
        m_snapshot = false;
        m_time = no_time;
        m_raw = m_folded = 0;
    }

    std::vector<FrameInfo> frames;
    std::vector<std::int64_t> last_mention;
    std::map<std::int64_t, HourBytes> hours;
    std::size_t table_bytes = 0;
    std::int64_t snapshot_at = no_time;
    std::int64_t folded_to = no_time;

private:
    void mention(std::uint32_t peer, std::int64_t t) { last_mention[peer] = std::max(last_mention[peer], t); }
    void add(std::size_t bytes, bool kept_when_folded) {
        m_raw += bytes;
        if (kept_when_folded) m_folded += bytes;
    }

    std::int64_t m_time = no_time;
    bool m_snapshot = false;
    std::size_t m_raw = 0;
    std::size_t m_folded = 0;
    std::vector<std::uint32_t> m_pending_peers;
    std::vector<std::uint32_t> m_mentioned;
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

/// A peer's time in a summary being made.
struct Share {
    std::int64_t connected = 0;
    std::int64_t observed = 0;
    unsigned disconnects = 0;

    void add(const Share& other) {
        connected += other.connected;
        observed += other.observed;
        disconnects += other.disconnects;
    }
};

void add_at(std::vector<Share>& shares, std::uint32_t index, const Share& share) {
    if (index >= shares.size()) shares.resize(index + 1);
    shares[index].add(share);
}

std::vector<Summary> summaries_of(const std::vector<Share>& shares) {
    std::vector<Summary> out(shares.size());
    for (std::size_t i = 0; i < shares.size(); ++i) {
        const auto& share = shares[i];
        if (share.observed <= 0) continue;
        out[i].share = static_cast<std::uint8_t>(
            std::min<std::int64_t>(share_steps, (share.connected * share_steps + share.observed / 2) / share.observed));
        out[i].disconnects = static_cast<std::uint8_t>(std::min(share.disconnects, 255u));
    }
    // Trailing peers unobserved are left off.
    while (!out.empty() && out.back().share == not_observed) out.pop_back();
    return out;
}

/// A peer's changes within an hour folded from events.
struct PeerHour {
    PeerState start = PeerState::absent;
    std::vector<std::pair<std::int64_t, PeerState>> changes;
    unsigned disconnects = 0;
};

struct HourFold {
    FrameWriter kept;
    /// Made from events: every peer in the list takes a share.
    bool from_events = false;
    std::unordered_map<std::uint32_t, PeerHour> changes;  // by old index
    std::vector<Share> summarized;                        // by new index, from summaries read
};

struct DayFold {
    std::int64_t day = no_time;
    FrameWriter kept;
    std::vector<Share> shares;  // by new index
};

/// Pass two: replays everything, writes from `keep_from` on.
class Rewrite : public Replay {
public:
    Rewrite(const std::vector<FrameInfo>& frames, const std::vector<std::int64_t>& last_mention, std::int64_t keep_from,
            std::int64_t fold_before, std::int64_t days_before, std::int64_t history_since)
        : m_frames(frames),
          m_last_mention(last_mention),
          m_keep_from(keep_from),
          m_fold_before(fold_before),
          m_days_before(days_before) {
        out = header(history_since);
    }

    void peer(std::uint32_t index, std::string_view id, std::string_view name) override {
        // Entered first: a peer new in this frame is no part of the snapshot.
        const bool written = enter();
        Replay::peer(index, id, name);
        if (index == m_new_index.size()) m_new_index.push_back(unmapped);
        if (!written) return;
        auto& mapped = m_new_index[index];
        if (mapped == unmapped) mapped = m_next_index++;
        writer().peer(mapped, id, name);
    }
    void event(std::int64_t at, std::uint32_t peer, EventKind kind) override {
        const bool written = enter();
        const auto before = peers[peer].state;
        Replay::event(at, peer, kind);
        if (!written) return;
        if (m_folding) {
            auto& hour = this->hour();
            hour.from_events = true;
            auto [found, inserted] = hour.changes.try_emplace(peer);
            if (inserted) found->second.start = before;
            found->second.changes.emplace_back(std::clamp(at, m_hour, m_hour + hour_ms - 1), state_after(kind));
            if (kind == EventKind::disconnected) ++found->second.disconnects;
            if (kind == EventKind::connected || kind == EventKind::disconnected) return;
        }
        add_event(at, {m_new_index[peer], kind});
    }
    void observed(std::int64_t from, std::int64_t to) override {
        const bool written = enter();
        Replay::observed(from, to);
        if (!written) return;
        if (m_folding) {
            add_span(m_spans, Span{from, to});
            this->hour();
        } else {
            writer().observed(from, to);
        }
    }
    void last_seen(std::uint32_t peer, std::int64_t since) override {
        const bool written = enter();
        Replay::last_seen(peer, since);
        if (written) writer().last_seen(m_new_index[peer], since);
    }
    // Summaries come before the fold end the file had, which is never past
    // the one being written: they are always folded again.
    void summary(std::int64_t from, std::int64_t length, std::uint32_t peer, Summary summary) override {
        if (!enter() || !m_folding) return;
        const auto observed = observed_within(m_spans, from, from + length);
        add_at(this->hour().summarized, m_new_index[peer],
               Share{observed * summary.share / share_steps, observed, summary.disconnects});
    }
    // Taken into the state: the rewrite writes a snapshot and a fold end of its own.
    void snapshot(std::int64_t at, const SnapshotEntry& entry) override {
        enter();
        Replay::snapshot(at, entry);
    }
    void fold_end(std::int64_t at, const SnapshotEntry& entry) override {
        enter();
        Replay::fold_end(at, entry);
        m_fold_ended = true;
    }
    void folded_until(std::int64_t) override {
        enter();
        m_fold_ended = true;
    }
    void frame_end(std::size_t) override {
        enter();
        if (m_started && !m_folding) {
            flush_events();
            if (!m_raw.empty()) out += m_raw.take_frame();
        }
        m_entered = false;
        ++m_frame;
    }

    /// Ends the file.
    std::string finish() {
        begin_snapshot();
        end_folding();
        return std::move(out);
    }

    std::string out;

private:
    static constexpr std::uint32_t unmapped = 0xFFFFFFFFu;

    std::int64_t frame_time() const { return m_frame < m_frames.size() ? m_frames[m_frame].time : no_time; }

    /// At a frame's first record: whether it is written, folded, and into
    /// which hour; the hours before that one are done.
    bool enter() {
        if (m_entered) return m_written;
        m_entered = true;
        const auto time = frame_time();
        m_written = m_started || time >= m_keep_from;
        // A frame earlier than the fold's end after it (a clock set back) stays as it is.
        m_folding = !m_folding_ended && time < m_fold_before;
        if (!m_written) return false;
        begin_snapshot();
        if (m_folding) {
            // A frame earlier than the hour under way (a clock set back) joins it.
            m_hour = std::max(hour_of(time), m_first_open);
            flush_hours(m_hour);
        } else {
            end_folding();
        }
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
        head.snapshot('C', m_keep_from, entries);
        if (!head.empty()) out += head.take_frame();
    }

    /// Writes what is folded and the state where it ends, once.
    void end_folding() {
        if (m_folding_ended) return;
        flush_hours(std::numeric_limits<std::int64_t>::max());
        flush_day();
        m_folding_ended = true;
        if (!m_folded && !m_fold_ended) return;
        FrameWriter state;
        std::vector<SnapshotEntry> entries;
        for (std::uint32_t index = 0; index < peers.size(); ++index) {
            const auto& p = peers[index];
            if (p.state != PeerState::absent && m_new_index[index] != unmapped)
                entries.push_back(SnapshotEntry{m_new_index[index], p.state, p.since_before, p.since});
        }
        state.snapshot('F', m_fold_before, entries);
        out += state.take_frame();
    }

    HourFold& hour() { return m_hours[m_hour]; }

    FrameWriter& target() { return m_folding ? hour().kept : m_raw; }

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
        m_events_into = nullptr;
    }

    /// Each peer's share of the observed time in an hour folded from events;
    /// the replayed state is the one the hour ended in.
    void fold_events(std::int64_t hour, const HourFold& fold, std::vector<Share>& shares) const {
        std::vector<Span> inside;
        for (const auto& span : m_spans) {
            const auto a = std::max(span.from, hour);
            const auto b = std::min(span.to, hour + hour_ms);
            if (b > a) inside.push_back(Span{a, b});
        }
        if (inside.empty()) return;
        for (std::uint32_t index = 0; index < peers.size(); ++index) {
            if (m_new_index[index] == unmapped) continue;
            Share share;
            auto state = peers[index].state;
            auto from = hour;
            const auto add = [&](std::int64_t to) {
                const auto seen = observed_within(inside, from, to);
                if (state != PeerState::absent) share.observed += seen;
                if (state == PeerState::connected) share.connected += seen;
            };
            if (const auto found = fold.changes.find(index); found != fold.changes.end()) {
                state = found->second.start;
                for (const auto& [at, next] : found->second.changes) {
                    add(at);
                    from = at;
                    state = next;
                }
                share.disconnects = found->second.disconnects;
            }
            add(hour + hour_ms);
            if (share.observed > 0) add_at(shares, m_new_index[index], share);
        }
    }

    void flush_hours(std::int64_t before_hour) {
        flush_events();
        while (!m_hours.empty() && m_hours.begin()->first < before_hour) {
            const auto hour = m_hours.begin()->first;
            auto fold = std::move(m_hours.begin()->second);
            m_hours.erase(m_hours.begin());
            m_first_open = hour + hour_ms;
            m_folded = true;
            auto shares = std::move(fold.summarized);
            if (fold.from_events) fold_events(hour, fold, shares);
            if (hour < m_days_before) {
                const auto day = hour_of(hour, day_ms);
                if (day != m_day.day) flush_day();
                m_day.day = day;
                m_day.kept.append(std::move(fold.kept));
                for (std::uint32_t i = 0; i < shares.size(); ++i) add_at(m_day.shares, i, shares[i]);
                continue;
            }
            flush_day();
            write_spans(fold.kept, hour, hour + hour_ms);
            fold.kept.summaries('S', hour, summaries_of(shares));
            out += fold.kept.take_frame();
            std::erase_if(m_spans, [&](const Span& span) { return span.to < hour; });
        }
    }

    void flush_day() {
        if (m_day.day == no_time) return;
        write_spans(m_day.kept, m_day.day, m_day.day + day_ms);
        m_day.kept.summaries('D', m_day.day, summaries_of(m_day.shares));
        out += m_day.kept.take_frame();
        std::erase_if(m_spans, [&](const Span& span) { return span.to < m_day.day + day_ms; });
        m_day = DayFold{};
    }

    void write_spans(FrameWriter& into, std::int64_t from, std::int64_t to) const {
        for (const auto& span : m_spans) {
            const auto a = std::max(span.from, from);
            const auto b = std::min(span.to, to);
            if (b > a || (b == a && span.from >= from && span.from < to)) into.observed(a, b);
        }
    }

    const std::vector<FrameInfo>& m_frames;
    const std::vector<std::int64_t>& m_last_mention;
    std::int64_t m_keep_from;
    std::int64_t m_fold_before;
    std::int64_t m_days_before;
    std::size_t m_frame = 0;
    bool m_entered = false;
    bool m_written = false;
    bool m_folding = false;
    std::int64_t m_hour = no_time;
    std::int64_t m_first_open = no_time;
    bool m_started = false;
    bool m_folded = false;
    bool m_fold_ended = false;
    bool m_folding_ended = false;
    std::vector<std::uint32_t> m_new_index;
    std::uint32_t m_next_index = 0;
    std::map<std::int64_t, HourFold> m_hours;
    DayFold m_day;
    std::vector<Span> m_spans;
    FrameWriter m_raw;
    std::vector<std::pair<std::uint32_t, EventKind>> m_events;
    FrameWriter* m_events_into = nullptr;
    std::int64_t m_events_at = no_time;
};

}  // namespace

std::expected<std::string, std::string> compact_history(std::string_view bytes, std::int64_t at,
                                                        std::size_t target_bytes) {
    const auto kept_from = at - kept_days * day_ms;
    const auto days_before = hour_of(at - hourly_ms, day_ms);
    Measure measure;
    const auto reading = read_history(bytes, measure);
    if (!reading.problem.empty()) return std::unexpected("The history does not read: " + reading.problem);

    // What the file takes with events folded before `fold` and hours
    // dropped before `keep`: the table, a snapshot and a fold end of every
    // peer, and each hour as events or folded.
    const std::size_t peer_count = measure.last_mention.size();
    const std::size_t hour_summary = 13 + 2 * peer_count;
    const auto estimate = [&](std::int64_t fold, std::int64_t keep) {
        std::size_t total = header_bytes + measure.table_bytes + 2 * (8 + 13 + 14 * peer_count);
        for (const auto& [hour, size] : measure.hours) {
            if (hour + hour_ms <= keep) continue;
            if (hour >= fold)
                total += size.raw;
            else
                total += size.folded + 8 + (hour < days_before ? hour_summary / 24 : hour_summary);
        }
        return total;
    };
    auto fold_before = std::max(hour_of(at - raw_ms), measure.folded_to);
    while (fold_before < hour_of(at) && estimate(fold_before, kept_from) > target_bytes) fold_before += hour_ms;
    auto keep_from = std::max(kept_from, measure.snapshot_at);
    for (const auto& [hour, size] : measure.hours) {
        if (estimate(fold_before, keep_from) <= target_bytes) break;
        keep_from = std::max(keep_from, hour + hour_ms);
    }

    const bool drops = !measure.frames.empty() && std::ranges::any_of(measure.frames, [&](const FrameInfo& frame) {
        return !frame.snapshot && frame.time < keep_from;
    });
    auto history_since = drops ? std::max(keep_from, reading.history_since) : reading.history_since;
    // Estimates miss when one hour holds most of the file: drop more until it fits.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Rewrite rewrite(measure.frames, measure.last_mention, keep_from, fold_before, days_before, history_since);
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
