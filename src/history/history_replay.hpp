#pragma once
// The state of each peer as the records before it leave it: what loading,
// compaction and the queries all start from.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "history/history_format.hpp"

namespace history {

/// Answers further apart than this leave the time between them unobserved.
inline constexpr std::int64_t observation_gap_ms = 2 * minute_ms;

/// The start of the hour (or, with day_ms, the UTC day) `at` falls in.
inline std::int64_t hour_of(std::int64_t at, std::int64_t length = hour_ms) {
    const auto rest = at % length;
    return at - (rest < 0 ? rest + length : rest);
}

/// A stretch of time the app received answers in.
struct Span {
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool operator==(const Span&) const = default;
};

/// Adds `span` to `spans` (sorted, disjoint), joining any it overlaps or touches.
void add_span(std::vector<Span>& spans, Span span);

struct ReplayPeer {
    std::string_view id;
    std::string_view name;
    PeerState state = PeerState::absent;
    /// When the state began; `since_before`: no change seen, the state held
    /// at least since then.
    std::int64_t since = no_time;
    bool since_before = false;
};

PeerState state_after(EventKind kind);

class Replay : public RecordVisitor {
public:
    void peer(std::uint32_t index, std::string_view id, std::string_view name) override;
    void event(std::int64_t at, std::uint32_t peer, EventKind kind) override;
    void observed(std::int64_t from, std::int64_t to) override;
    void last_seen(std::uint32_t peer, std::int64_t since) override;
    void snapshot(std::int64_t at, const SnapshotEntry& entry) override;
    void fold_end(std::int64_t at, const SnapshotEntry& entry) override;

    std::vector<ReplayPeer> peers;
    /// The latest time an event or a state names.
    std::int64_t last_time = no_time;
    /// The latest observed stretch.
    std::optional<Span> last_span;
    /// The first connect or disconnect still recorded as an event (not folded).
    std::int64_t first_raw_change = no_time;
};

}  // namespace history
