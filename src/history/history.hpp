#pragma once
// Each account's history: the changes of its peers between the answers the
// page applied, and when answers arrived at all, in a private file per
// account that stays within max_file_bytes and 30 days.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_format.hpp"
#include "history/history_replay.hpp"
#include "velmora/peer_list/peer_list_reader.hpp"

namespace history {

inline constexpr std::int64_t kept_days = 30;
/// Events older than this are folded into hourly summaries, and younger
/// ones too, by whole hours, where the file would not fit otherwise.
inline constexpr std::int64_t raw_ms = day_ms;
/// An answer that changes nothing writes its observed note this rarely at most.
inline constexpr std::int64_t note_interval_ms = minute_ms;
/// The most events one record lists.
inline constexpr std::size_t max_listed_events = 50;
inline constexpr std::size_t max_event_page = 1000;

enum class Kind { joined, removed, connected, disconnected };
std::string_view kind_name(Kind kind);
/// A recorded kind as the page names it: both joins are "joined".
Kind kind_of(EventKind kind);

struct Event {
    Kind kind;
    std::string id;
    std::string name;
    std::int64_t at;
    bool operator==(const Event&) const = default;
};

struct Recorded {
    /// The first max_listed_events, oldest first.
    std::vector<Event> events;
    std::size_t more = 0;
};

enum class StretchState { connected, offline, unobserved };

struct Stretch {
    std::int64_t from;
    std::int64_t to;
    StretchState state;
    bool operator==(const Stretch&) const = default;
};

struct PeerHistory {
    /// None: not in the list (removed, or never seen).
    std::optional<StretchState> state;
    std::optional<std::int64_t> since;
    bool since_before = false;
    std::vector<Stretch> stretches;
    std::optional<double> connected_share;
    std::size_t disconnects = 0;
    std::optional<std::int64_t> history_since;
};

struct EventPage {
    /// Newest first.
    std::vector<Event> events;
    std::optional<std::int64_t> history_since;
    /// Connects and disconnects before this are folded into summaries and
    /// listed no more; joins and removals stay. None: all are listed.
    std::optional<std::int64_t> events_since;
};

/// `last_seen` as ms since the epoch when it is RFC 3339 with an offset, not
/// before 2000 and not after `at`.
std::optional<std::int64_t> last_seen_time(std::string_view last_seen, std::int64_t at);

/// The file's bytes rewritten at time `at`: events older than a day (or the
/// hours that do not fit as events) folded into hourly summaries, hours
/// older than a week into days, everything older than 30 days dropped, and
/// the oldest hours dropped while it would hold more than `target_bytes`.
std::expected<std::string, std::string> compact_history(std::string_view bytes, std::int64_t at,
                                                        std::size_t target_bytes);

/// The queries over a file's bytes; `pending` is observation not yet written.
std::expected<PeerHistory, std::string> query_peer_history(std::string_view bytes, const std::vector<Span>& pending,
                                                           std::string_view peer, std::int64_t from, std::int64_t to);
std::expected<EventPage, std::string> query_events(std::string_view bytes, std::optional<std::int64_t> before,
                                                   std::size_t limit, std::string_view name);

/// The histories of all accounts, each file written by one call at a time.
/// One lives as long as the command layer.
class HistoryStore {
public:
    HistoryStore();
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    /// Compares the answer `peers_json` (a peer list) at time `at` with the
    /// account's last recorded state and records the changes.
    std::expected<Recorded, std::string> record(const std::filesystem::path& file, std::int64_t at,
                                                std::string_view peers_json);
    /// The same for an answer already read by the peer-list reader.
    std::expected<Recorded, std::string> record(const std::filesystem::path& file, std::int64_t at,
                                                const velmora::PeerListReading& reading);
    std::expected<PeerHistory, std::string> peer_history(const std::filesystem::path& file, std::string_view peer,
                                                         std::int64_t from, std::int64_t to);
    std::expected<EventPage, std::string> events(const std::filesystem::path& file, std::optional<std::int64_t> before,
                                                 std::size_t limit, std::string_view name);
    /// Removes the file; no file is no failure.
    std::expected<void, std::string> remove(const std::filesystem::path& file);

    struct Account;

private:
    std::shared_ptr<Account> account(const std::filesystem::path& file);

    std::mutex m_mutex;
    std::map<std::filesystem::path, std::shared_ptr<Account>> m_accounts;
};

/// The answers as the page takes them.
std::string peer_history_json(const PeerHistory& history);
std::string event_page_json(const EventPage& page);

}  // namespace history
