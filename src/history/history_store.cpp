/*
 * Turns successive peer lists into a history file per account. Each recorded list is compared with
 * the state in memory, and the differences go to the file as one frame, together with the
 * stretches of time in which answers came. The first call for an account replays its file into
 * memory; after a failed write the memory is marked unloaded, so that the next call replays the
 * file again. Queries read the file afresh, and the peer query adds the stretches still waiting in
 * memory. A map lock is held just to find the account, whose own lock then covers the whole call,
 * file access included.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "history/history.hpp"
#include "platform/files.hpp"
#include "velmora/peer_list/peer_list_reader.hpp"

namespace history {
namespace {

/// Hashes a std::string and a std::string_view alike: ids are looked up by view.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

}  // namespace

/// What the store keeps of an account between calls: the state the next
/// answer is compared with, and the observation not yet written.
struct HistoryStore::Account {
    struct Peer {
        std::string id;
        std::string name;
        PeerState state = PeerState::absent;
    };

    std::mutex mutex;
    // False when memory may differ from the file; the next load then replaces the table.
    bool loaded = false;
    // The position here is the peer's index in the file's records, so a removed peer keeps its
    // place as absent.
    std::vector<Peer> peers;
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> by_id;
    // The latest time of a recorded change; later changes are never stamped earlier than this.
    std::int64_t last_time = no_time;
    std::int64_t first_raw_change = no_time;
    /// Bytes of the file up to its last whole frame; 0: no file.
    std::uint64_t file_size = 0;
    /// The stretch of answers under way, how far of it is written, and
    /// stretches that ended before they were written whole.
    std::optional<Span> span;
    // no_time while nothing of `span` is in the file.
    std::int64_t span_written_to = no_time;
    std::vector<Span> unwritten;
    // Loading leaves this alone, so the first answer recorded by a new store is written even
    // without changes.
    std::int64_t last_write_at = no_time;
    /// Folding waits for the next hour after one.
    std::int64_t next_fold_at = no_time;

    std::vector<Span> pending() const {
        auto spans = unwritten;
        // The whole stretch is given even when its first part is written already, so it can
        // overlap what the file says.
        if (span && span->to > span_written_to) spans.push_back(*span);
        return spans;
    }

    void take(const Replay& replay, std::uint64_t size) {
        peers.clear();
        by_id.clear();
        peers.reserve(replay.peers.size());
        for (const auto& p : replay.peers) {
            // The map entry is made before the peer is pushed, while the table's size is still the
            // index the peer will get.
            by_id.emplace(std::string(p.id), static_cast<std::uint32_t>(peers.size()));
            peers.push_back(Peer{std::string(p.id), std::string(p.name), p.state});
        }
        last_time = replay.last_time;
        first_raw_change = replay.first_raw_change;
        file_size = size;
        // A stretch in memory may reach further than the file's, so the file's is taken only when
        // there is none, as after a start.
        if (!span && replay.last_span) {
            span = replay.last_span;
            span_written_to = replay.last_span->to;
        }
    }

    // Leaves the observed stretches in place: after a failed write they are not in the file, and
    // the reload must not lose them. HistoryStore::remove clears them itself.
    void start_anew() {
        peers.clear();
        by_id.clear();
        last_time = no_time;
        first_raw_change = no_time;
        file_size = 0;
    }
};

namespace {

using Account = HistoryStore::Account;

/// What a compaction leaves at most: room for some hours of answers before
/// the bound asks for the next.
constexpr std::size_t compacted_bytes = max_file_bytes - (std::size_t{2} << 20);

/// Moves an odd file out of the way: a regular one (or a folder) is kept
/// beside as ".corrupt" for a look, anything else (a link, a FIFO, a device) is only
/// unlinked, what it leads to left alone.
std::expected<void, std::string> set_aside(const std::filesystem::path& file) {
    struct stat status {};
    // lstat looks at a link itself, not at its target, which decides between keeping and unlinking
    // below.
    if (::lstat(file.c_str(), &status) != 0) {
        if (errno == ENOENT) return {};
        return std::unexpected("Could not look at the history " + file.string() + ": " + platform::errno_text(errno));
    }
    if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
        auto kept = file;
        // Appends to the name without a separator: "a.bin" becomes "a.bin.corrupt". A regular file
        // kept there earlier is replaced by the rename.
        kept += ".corrupt";
        if (::rename(file.c_str(), kept.c_str()) == 0) return {};
    } else if (::unlink(file.c_str()) == 0) {
        return {};
    }
    return std::unexpected("Could not set the unreadable history " + file.string() +
                           " aside: " + platform::errno_text(errno));
}

/// The file's bytes as far as they read, or none once an odd file was set aside.
std::expected<std::optional<std::string>, std::string> read_or_set_aside(const std::filesystem::path& file) {
    auto bytes = platform::read_regular_file(file, max_read_bytes);
    if (!bytes) {
        if (bytes.error() == platform::ReadFailure::missing) return std::nullopt;
        // Any failure but a missing file moves the file away, so an empty result means that the
        // path is free for a new file. An error means the odd file is still there.
        if (auto aside = set_aside(file); !aside) return std::unexpected(aside.error());
        return std::nullopt;
    }
    return std::move(*bytes);
}

std::expected<void, std::string> load(Account& account, const std::filesystem::path& file) {
    if (account.loaded) return {};
    auto bytes = read_or_set_aside(file);
    if (!bytes) return std::unexpected(bytes.error());
    // Emptied before the replay, so an unreadable or missing file leaves an empty table with
    // file_size 0, and the next record begins a new file.
    account.start_anew();
    if (*bytes) {
        Replay replay;
        const auto reading = read_history(**bytes, replay);
        if (reading.problem.empty()) {
            // Only the valid bytes count as the file's size. A frame cut off at the end lies
            // beyond it, and the next append is given this size as its position.
            account.take(replay, reading.valid_bytes);
        } else if (auto aside = set_aside(file); !aside) {
            return std::unexpected(aside.error());
        }
    }
    account.loaded = true;
    return {};
}

/// The whole state as the start of a file, for a file that is gone or to be begun again.
std::string state_file(const Account& account, std::int64_t at) {
    FrameWriter head;
    std::vector<SnapshotEntry> entries;
    for (std::uint32_t index = 0; index < account.peers.size(); ++index) {
        const auto& p = account.peers[index];
        // Absent peers are written too: leaving one out would shift the index of every peer after
        // it.
        head.peer(index, p.id, p.name);
        // The peer is known to hold its state at `at`, not since when, hence the `true` for
        // since_before.
        if (p.state != PeerState::absent) entries.push_back(SnapshotEntry{index, p.state, true, at});
    }
    head.snapshot('C', at, entries);
    return header(at) + head.take_frame();
}

/// The name as kept: at most max_name_bytes, cut at a character's start.
std::string_view cut_name(std::string_view name) {
    if (name.size() <= max_name_bytes) return name;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. If a three-byte character starts one
    // byte before the limit, the cut moves back by one and drops it whole. Reading name[end] is in
    // range because the name is longer than the limit.
    auto end = max_name_bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

struct Change {
    std::uint32_t peer;
    EventKind kind;
};

/// The most a frame for `peers` can take: every peer new, with an event and a last contact.
std::size_t frame_bound(const std::vector<velmora::ApiPeer>& peers, const Account& account) {
    std::size_t bound = 256 + account.unwritten.size() * 17;
    // A new peer with a 10-byte id and a 20-byte name, both within the limits, adds 9 + 10 + 20 +
    // 4 + 13 = 56.
    for (const auto& p : peers)
        bound += 9 + std::min(p.id.size(), max_id_bytes) + std::min(p.name.size(), max_name_bytes) + 4 + 13;
    // Peers already known count on top, since each one the answer lacks can become a removal.
    return bound + account.peers.size() * 4;
}

// Takes exactly `count` ASCII digits, with no sign or blank. `value` may be changed even when the
// result is false.
bool parse_digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Days since 1970-01-01 in the Gregorian calendar. Years are counted from March, which puts the
// leap day last and makes January and February part of the year before. For 2024-05-06: era 5, yoe
// 24, doy 66, doe 8832, so 730485 + 8832 - 719468 = 19849.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Division truncates toward zero; the 399 makes it round down for negative years, so yoe stays
    // within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

// Gives UTC milliseconds, or nothing when the text is malformed, names no real date, or lies
// before 2000 or after `at`. 2024-05-06T10:42:00+02:00 is 08:42 UTC, day 19849, and gives
// 1714984920000.
std::optional<std::int64_t> last_seen_time(std::string_view text, std::int64_t at) {
    // 2024-05-06T10:42:00[.fraction](Z|+hh:mm|-hh:mm)
    int year, month, day, hour, minute, second;
    // Twenty characters are the shortest form, 19 and a Z. Checking this first keeps the fixed
    // positions below within the text.
    if (text.size() < 20 || !parse_digits(text, 0, 4, year) || text[4] != '-' || !parse_digits(text, 5, 2, month) ||
        text[7] != '-' || !parse_digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') ||
        !parse_digits(text, 11, 2, hour) || text[13] != ':' || !parse_digits(text, 14, 2, minute) || text[16] != ':' ||
        !parse_digits(text, 17, 2, second))
        return std::nullopt;
    std::size_t rest = 19;
    std::int64_t fraction_ms = 0;
    if (rest < text.size() && text[rest] == '.') {
        std::size_t digits = 0;
        for (++rest; rest < text.size() && text[rest] >= '0' && text[rest] <= '9'; ++rest, ++digits) {
            // Digits past the third are read but dropped, not rounded: .1239 gives 123.
            if (digits < 3) fraction_ms = fraction_ms * 10 + (text[rest] - '0');
        }
        if (digits == 0) return std::nullopt;
        // Short fractions are filled up to milliseconds: .5 becomes 500.
        for (; digits < 3; ++digits) fraction_ms *= 10;
    }
    std::int64_t offset_minutes = 0;
    // The zone has to end the text exactly; anything after it makes the whole time invalid.
    if (rest + 1 == text.size() && (text[rest] == 'Z' || text[rest] == 'z')) {
        offset_minutes = 0;
    } else if (rest + 6 == text.size() && (text[rest] == '+' || text[rest] == '-') && text[rest + 3] == ':') {
        int offset_hours, offset_mins;
        if (!parse_digits(text, rest + 1, 2, offset_hours) || !parse_digits(text, rest + 4, 2, offset_mins) ||
            offset_hours > 23 || offset_mins > 59)
            return std::nullopt;
        // Local time runs ahead of UTC by this much, so it is subtracted below: +02:00 is 120,
        // -01:30 is -90.
        offset_minutes = (offset_hours * 60 + offset_mins) * (text[rest] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    static constexpr int month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is checked before it indexes the table; February's 29 is narrowed by the leap
    // test. Second 60 is let through as a leap second and counted as 59 below.
    if (month < 1 || month > 12 || day < 1 || day > month_days[month - 1] || (month == 2 && day == 29 && !leap) ||
        hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const auto days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const std::int64_t ms = ((days * 24 + hour) * 60 + minute - offset_minutes) * 60'000 +
                            std::int64_t{std::min(second, 59)} * 1000 + fraction_ms;
    constexpr std::int64_t year_2000_ms = 946'684'800'000;
    if (ms < year_2000_ms || ms > at) return std::nullopt;
    return ms;
}

HistoryStore::HistoryStore() = default;
HistoryStore::~HistoryStore() = default;

std::shared_ptr<HistoryStore::Account> HistoryStore::account(const std::filesystem::path& file) {
    // This lock covers the map alone. The shared pointer keeps the account usable once it is
    // released, so slow file work for one account does not hold up the others.
    std::lock_guard lock(m_mutex);
    auto& found = m_accounts[file];
    if (!found) found = std::make_shared<Account>();
    return found;
}

std::expected<Recorded, std::string> HistoryStore::record(const std::filesystem::path& file, std::int64_t at,
                                                          std::string_view peers_json) {
    return record(file, at, velmora::read_peer_list(peers_json));
}

std::expected<Recorded, std::string> HistoryStore::record(const std::filesystem::path& file, std::int64_t at,
                                                          const velmora::PeerListReading& reading) {
    // Refused before the account is touched; compared as an empty list, a failed reading would
    // record every peer as removed.
    if (reading.error) return std::unexpected("The peer list to record is not one: " + *reading.error);

    const auto account = this->account(file);
    std::lock_guard lock(account->mutex);
    if (auto loaded = load(*account, file); !loaded) return std::unexpected(loaded.error());

    // Compacted before the comparison, which numbers new peers after the
    // table the file holds.
    const auto bound = frame_bound(reading.peers, *account);
    const bool full = account->file_size + bound > max_file_bytes;
    // Due once the oldest connect or disconnect lies before the hour raw_ms ago.
    const bool due = account->first_raw_change != no_time && account->first_raw_change < hour_of(at - raw_ms) &&
                     at >= account->next_fold_at;
    if (account->file_size > 0 && (full || due)) {
        auto bytes = read_or_set_aside(file);
        if (!bytes) return std::unexpected(bytes.error());
        // Starts as a failure, so a file that has vanished takes the same way as one that cannot
        // be compacted.
        std::expected<std::string, std::string> compacted = std::unexpected(std::string("no file"));
        if (*bytes) compacted = compact_history(**bytes, at, compacted_bytes);
        if (compacted) {
            if (auto replaced = platform::replace_file(file, *compacted, 0600, platform::FolderAccess::owner_only);
                !replaced)
                return std::unexpected("Could not rewrite the history " + file.string() + ": " + replaced.error());
            // The compacted bytes are replayed so that the table matches the indexes and size of
            // the file now in place.
            Replay replay;
            const auto again = read_history(*compacted, replay);
            account->take(replay, again.valid_bytes);
            // A fold at 10:42 lets the next one be due at 11:00 at the earliest; a full file does
            // not wait for this.
            account->next_fold_at = hour_of(at) + hour_ms;
        } else {
            // Nothing of it can be kept: the history starts again from the last state.
            if (auto aside = set_aside(file); !aside) return std::unexpected(aside.error());
            // Size 0 with the peers kept makes the code below write their state at the head of a
            // new file.
            account->file_size = 0;
        }
    }

    // When the clock steps back, changes keep the last recorded time: with 1000 recorded, an
    // answer at 900 is stamped 1000.
    const auto t = std::max(at, account->last_time);
    // A file begun anew (none yet, or one set aside) starts from the state
    // this answer is compared with.
    std::string head;
    // Built before the comparison alters the peers: the new file must hold the old state first,
    // then the frame with the changes from it.
    if (account->file_size == 0 && !account->peers.empty()) head = state_file(*account, t);

    // Observation: a gap leaves the time before this answer unobserved.
    if (!account->span || at - account->span->to > observation_gap_ms) {
        if (account->span && account->span->to > account->span_written_to) account->unwritten.push_back(*account->span);
        account->span = Span{at, at};
        account->span_written_to = no_time;
    } else {
        // An answer stamped earlier than the last one does not shorten the stretch.
        account->span->to = std::max(account->span->to, at);
    }

    FrameWriter frame;
    std::vector<Change> changes;
    std::vector<std::pair<std::uint32_t, std::int64_t>> last_seen;
    // Marks by table position which peers the answer holds; those left unmarked are the removals.
    // It grows together with the table.
    std::vector<char> seen(account->peers.size(), 0);
    for (const auto& p : reading.peers) {
        if (p.id.empty() || p.id.size() > max_id_bytes) continue;
        const auto state = p.connected ? PeerState::connected : PeerState::offline;
        // Looked up by the view first: a refresh of a large account finds
        // nearly every peer, and a key made for each would cost an allocation.
        auto found = account->by_id.find(p.id);
        const bool inserted = found == account->by_id.end();
        if (inserted)
            found = account->by_id.emplace(std::string(p.id), static_cast<std::uint32_t>(account->peers.size())).first;
        const auto index = found->second;
        if (inserted) {
            // With the table full, a new id is taken out of the map again, or it would point past
            // the end of the peers. Peers already known are still followed.
            if (account->peers.size() >= max_peers) {
                account->by_id.erase(found);
                continue;
            }
            account->peers.push_back(Account::Peer{std::string(p.id), std::string(cut_name(p.name)), PeerState::absent});
            seen.push_back(0);
            frame.peer(index, p.id, account->peers.back().name);
        }
        // Of records that share an id, the first counts.
        if (seen[index]) continue;
        seen[index] = 1;
        auto& peer = account->peers[index];
        if (!inserted) {
            // Cut before comparing: a name over the limit would otherwise differ from its kept
            // form in each answer and be written every time.
            if (const auto name = cut_name(p.name); name != peer.name) {
                peer.name = std::string(name);
                frame.peer(index, peer.id, peer.name);
            }
        }
        // Holds for a new peer and for one that was removed and is back; both join.
        if (peer.state == PeerState::absent) {
            changes.push_back(Change{index, p.connected ? EventKind::joined_connected : EventKind::joined_offline});
            // Asked only when a peer joins offline, as its disconnect was not seen. A disconnect
            // seen here has its own time.
            if (!p.connected && p.last_seen) {
                if (auto since = last_seen_time(*p.last_seen, at)) last_seen.emplace_back(index, *since);
            }
        } else if (peer.state != state) {
            changes.push_back(Change{index, p.connected ? EventKind::connected : EventKind::disconnected});
        }
        peer.state = state;
    }
    // Known peers missing from the answer are removed once; being absent afterwards, they are
    // skipped the next time. An empty list removes all that are left.
    for (std::uint32_t index = 0; index < account->peers.size(); ++index) {
        if (seen[index] || account->peers[index].state == PeerState::absent) continue;
        account->peers[index].state = PeerState::absent;
        changes.push_back(Change{index, EventKind::removed});
    }

    std::vector<std::pair<std::uint32_t, EventKind>> packed;
    packed.reserve(changes.size());
    for (const auto& change : changes) packed.emplace_back(change.peer, change.kind);
    // Events go before the last contacts, because Replay::last_seen takes a time only for a peer
    // that is already offline.
    frame.events(t, packed);
    for (const auto& [index, since] : last_seen) frame.last_seen(index, since);

    // Without changes, the stretch is written only now and then and otherwise grows in memory. A
    // clock behind the last write also makes a note due, or the interval would seem unfinished
    // until it caught up.
    const bool note_due = account->last_write_at == no_time || at - account->last_write_at >= note_interval_ms ||
                          at < account->last_write_at;
    if (!frame.empty() || note_due) {
        // Ended stretches go first, so that a replay is left with the current one as its last.
        for (const auto& span : account->unwritten) frame.observed(span.from, span.to);
        // Written from its start each time; a replay joins it to the part written before, as it
        // starts within that part.
        frame.observed(account->span->from, account->span->to);
        const auto bytes = frame.take_frame();
        std::expected<void, std::string> written;
        std::uint64_t size = account->file_size + bytes.size();
        if (account->file_size > 0) {
            written = platform::append_to_file(file, account->file_size, bytes);
        } else {
            // A file with no earlier state to carry over starts with a plain header.
            std::string begun = head.empty() ? header(no_time) : std::move(head);
            begun += bytes;
            size = begun.size();
            if (size > max_file_bytes) {
                // The peers in memory already hold this answer's changes, which no file has, so
                // they must be read again.
                account->loaded = false;
                return std::unexpected("The peer list is too large to keep a history of");
            }
            written = platform::replace_file(file, begun, 0600, platform::FolderAccess::owner_only);
        }
        if (!written) {
            // The state in memory is ahead of the file: read again next time.
            account->loaded = false;
            return std::unexpected("Could not write the history " + file.string() + ": " + written.error());
        }
        // Moved on only after a successful write; until then the stretches stay pending and go out
        // with a later frame.
        account->file_size = size;
        account->last_write_at = at;
        account->unwritten.clear();
        account->span_written_to = account->span->to;
    }
    if (!changes.empty()) {
        account->last_time = t;
        // The same rule as in Replay::event: joining and removal do not count, so memory and a
        // replay agree on when folding is due.
        if (account->first_raw_change == no_time && std::ranges::any_of(changes, [](const Change& c) {
                return c.kind == EventKind::connected || c.kind == EventKind::disconnected;
            }))
            account->first_raw_change = t;
    }

    Recorded recorded;
    for (const auto& change : changes) {
        // Past the limit, changes are only counted for the caller; the file has them all.
        if (recorded.events.size() == max_listed_events) {
            ++recorded.more;
            continue;
        }
        const auto& peer = account->peers[change.peer];
        recorded.events.push_back(Event{kind_of(change.kind), peer.id, peer.name, t});
    }
    return recorded;
}

namespace {

/// The account's file as far as it reads, "" when there is none.
std::expected<std::string, std::string> current_bytes(Account& account, const std::filesystem::path& file) {
    if (auto loaded = load(account, file); !loaded) return std::unexpected(loaded.error());
    if (account.file_size == 0) return std::string();
    auto bytes = read_or_set_aside(file);
    if (!bytes) return std::unexpected(bytes.error());
    if (!*bytes) {
        // The file vanished or was set aside since it was loaded, so the table no longer describes
        // it and the next call loads again.
        account.loaded = false;
        return std::string();
    }
    (*bytes)->resize(std::min<std::size_t>((*bytes)->size(), account.file_size));
    // Cut to the size the account knows, which leaves out an incomplete frame at the end.
    return std::move(**bytes);
}

}  // namespace

std::expected<PeerHistory, std::string> HistoryStore::peer_history(const std::filesystem::path& file,
                                                                   std::string_view peer, std::int64_t from,
                                                                   std::int64_t to) {
    const auto account = this->account(file);
    std::lock_guard lock(account->mutex);
    auto bytes = current_bytes(*account, file);
    if (!bytes) return std::unexpected(bytes.error());
    // Stretches not yet written are handed over too, so the time since the last note does not look
    // unobserved. Without a file, a bare header serves as an empty history.
    return query_peer_history(bytes->empty() ? header(no_time) : *bytes, account->pending(), peer, from, to);
}

std::expected<EventPage, std::string> HistoryStore::events(const std::filesystem::path& file,
                                                           std::optional<std::int64_t> before, std::size_t limit,
                                                           std::string_view name) {
    const auto account = this->account(file);
    std::lock_guard lock(account->mutex);
    auto bytes = current_bytes(*account, file);
    if (!bytes) return std::unexpected(bytes.error());
    // Nothing pending is needed here: changes are written by the call that finds them, and only
    // observed stretches wait in memory.
    return query_events(bytes->empty() ? header(no_time) : *bytes, before, limit, name);
}

std::expected<void, std::string> HistoryStore::remove(const std::filesystem::path& file) {
    const auto account = this->account(file);
    std::lock_guard lock(account->mutex);
    // Fails before anything in memory is cleared, so the account still matches a file that could
    // not be removed.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected("Could not remove the history " + file.string() + ": " + platform::errno_text(errno));
    }
    account->start_anew();
    account->span.reset();
    account->unwritten.clear();
    account->span_written_to = no_time;
    account->last_write_at = no_time;
    // An empty table is the right state for no file, so nothing needs loading; the next answer
    // records its peers as joining.
    account->loaded = true;
    return {};
}

}  // namespace history
