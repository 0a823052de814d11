#pragma once
// The history file's bytes. Little-endian throughout.
//
//   header  "VMHIST" u16 version, i64 history_since (ms, or no_time), u32 CRC-32 of the 16 bytes before
//   frame*  u32 payload length, u32 CRC-32 of the payload, payload = records
//
// A frame is what one write appends: a frame cut short at the end of the file
// (a kill during the write) is dropped whole, anything else that does not
// check out makes the file unreadable. Records, each a type byte and its body:
//
//   'P' peer       u32 index, u16 id length, u16 name length, id, name: a new
//                  peer (index = the table's size) or a peer's new name
//   'E' events     i64 at, u32 count, count × u32 (peer index << 3 | EventKind)
//   'O' observed   i64 from, i64 to: the app received answers all along
//   'L' last seen  u32 index, i64 since: when a peer offline when it joined
//                  was last in contact, by the server's word
//   'S' hour       i64 hour, u32 count, count × Summary (2 bytes): entry i
//                  is peer i's hour; peers past count were not observed
//   'D' day        i64 day, u32 count, count × Summary: the same for a day
//   'C' snapshot   i64 at, u32 count, count × SnapshotEntry (14 bytes): the
//                  state of the peers where older records were dropped
//   'F' fold end   i64 at, u32 count, count × SnapshotEntry: the state of the
//                  peers (since exact) where the summaries end and the events
//                  of each change begin

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace history {

/// The most a history file holds; a larger one was not written by us.
inline constexpr std::size_t max_file_bytes = std::size_t{16} << 20;
/// What the reader still takes, for a file written by another limit.
inline constexpr std::size_t max_read_bytes = max_file_bytes + (std::size_t{1} << 20);

inline constexpr std::int64_t minute_ms = 60'000;
inline constexpr std::int64_t hour_ms = 3'600'000;
inline constexpr std::int64_t day_ms = 24 * hour_ms;

inline constexpr std::int64_t no_time = std::numeric_limits<std::int64_t>::min();
inline constexpr std::size_t header_bytes = 20;
inline constexpr std::uint16_t format_version = 2;

/// Longer ids are not tracked; longer names are cut between characters.
inline constexpr std::size_t max_id_bytes = 512;
inline constexpr std::size_t max_name_bytes = 256;
/// Peer indices take 29 bits of an event.
inline constexpr std::uint32_t max_peers = std::uint32_t{1} << 29;

enum class EventKind : std::uint8_t { joined_connected, joined_offline, removed, connected, disconnected };
enum class PeerState : std::uint8_t { absent, offline, connected };

/// A summary's share of the observed time connected, in steps of 1/250.
inline constexpr std::uint8_t share_steps = 250;
inline constexpr std::uint8_t not_observed = 255;

/// One peer's hour or day once folded: two bytes, so that an hour of 20,000
/// peers takes 40 KB. The disconnects saturate at 255.
struct Summary {
    std::uint8_t share = not_observed;
    std::uint8_t disconnects = 0;

    bool operator==(const Summary&) const = default;
};

struct SnapshotEntry {
    std::uint32_t peer = 0;
    PeerState state = PeerState::absent;
    bool since_before = false;
    std::int64_t since = 0;

    bool operator==(const SnapshotEntry&) const = default;
};

std::uint32_t crc32(std::string_view bytes);

std::string header(std::int64_t history_since);

/// Builds one frame's records.
class FrameWriter {
public:
    void peer(std::uint32_t index, std::string_view id, std::string_view name);
    /// Events at one time, as (peer, kind).
    void events(std::int64_t at, std::span<const std::pair<std::uint32_t, EventKind>> events);
    void observed(std::int64_t from, std::int64_t to);
    void last_seen(std::uint32_t peer, std::int64_t since);
    /// An hour's ('S') or a day's ('D') summaries, by peer index.
    void summaries(char type, std::int64_t from, std::span<const Summary> entries);
    void snapshot(char type, std::int64_t at, std::span<const SnapshotEntry> entries);

    /// Moves `other`'s records to the end of these.
    void append(FrameWriter&& other);

    bool empty() const { return m_payload.empty(); }
    std::size_t payload_size() const { return m_payload.size(); }
    /// The framed bytes; the writer is empty afterwards.
    std::string take_frame();

private:
    std::string m_payload;
};

/// What a reader of the records is told, in file order. The defaults ignore.
class RecordVisitor {
public:
    virtual ~RecordVisitor() = default;
    virtual void peer(std::uint32_t /*index*/, std::string_view /*id*/, std::string_view /*name*/) {}
    virtual void event(std::int64_t /*at*/, std::uint32_t /*peer*/, EventKind /*kind*/) {}
    virtual void observed(std::int64_t /*from*/, std::int64_t /*to*/) {}
    virtual void last_seen(std::uint32_t /*peer*/, std::int64_t /*since*/) {}
    /// Each observed entry of an 'S' or 'D' record; `length` is an hour or a day.
    virtual void summary(std::int64_t /*from*/, std::int64_t /*length*/, std::uint32_t /*peer*/, Summary /*summary*/) {}
    /// Before a snapshot's entries, also when it has none.
    virtual void snapshot_taken(std::int64_t /*at*/) {}
    virtual void snapshot(std::int64_t /*at*/, const SnapshotEntry& /*entry*/) {}
    /// Before a fold end's entries, also when it has none.
    virtual void folded_until(std::int64_t /*at*/) {}
    virtual void fold_end(std::int64_t /*at*/, const SnapshotEntry& /*entry*/) {}
    /// After each frame, with the offset just past it.
    virtual void frame_end(std::size_t /*end*/) {}
};

struct FileReading {
    std::int64_t history_since = no_time;
    /// The bytes that read: a torn last frame is left off.
    std::size_t valid_bytes = 0;
    std::size_t peer_count = 0;
    /// Empty when the file reads; else why not (nothing was visited past the problem).
    std::string problem;
};

/// Reads `bytes` as a history file, telling `visitor` each record. Peer
/// indices are checked against the table, so a visitor can index by them.
FileReading read_history(std::string_view bytes, RecordVisitor& visitor);

}  // namespace history
