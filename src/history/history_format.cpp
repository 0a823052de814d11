/*
 * Encodes and decodes the binary history file: a checksummed header, then frames that each carry a
 * length, a checksum and a run of typed records. FrameWriter's methods append records to one
 * payload, and take_frame seals that payload into bytes ready to go behind the header. In the
 * other direction, read_history checks the header, walks the frames and hands each verified
 * payload to read_records, which turns its records into visitor calls. The count of peers named so
 * far is carried across frames, because later records refer to peers by index. Writer and reader
 * must therefore agree on field widths and order, and a peer has to be written before anything
 * that mentions it.
 */
#include "history/history_format.hpp"

#include <array>
#include <cstring>

namespace history {
namespace {

constexpr std::string_view magic = "VMHIST";
// A 4-byte payload length followed by a 4-byte checksum of the payload.
constexpr std::size_t frame_head_bytes = 8;

// The remainder of each byte value under the reflected CRC-32 polynomial, built at compile time so
// that crc32 can take a whole byte per step.
constexpr std::array<std::uint32_t, 256> crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr auto crc_lookup = crc_table();

// Writes the lowest byte first whatever the machine's byte order, so a 32-bit 300 (0x12C) becomes
// 2C 01 00 00. The width written is that of T, which is why callers cast sizes and enums to the
// exact field type first.
template <typename T>
void put(std::string& out, T value) {
    using U = std::make_unsigned_t<T>;
    auto bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

/// Takes little-endian values off the front of a view; `ok` turns false for
/// good at the first read past the end.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : m_bytes(bytes) {}
    template <typename T>
    T take() {
        using U = std::make_unsigned_t<T>;
        if (m_bytes.size() < sizeof(T)) {
            m_ok = false;
            // Emptying the view makes done() true and later non-empty reads fail as well, so a
            // caller may take several fields in a row and test ok() once at the end.
            m_bytes = {};
            return T{};
        }
        U bits = 0;
        // The step through unsigned char matters where char is signed: a byte of 0x80 or more
        // would otherwise extend its sign over the higher bits.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits |= static_cast<U>(static_cast<unsigned char>(m_bytes[i])) << (8 * i);
        m_bytes.remove_prefix(sizeof(T));
        return static_cast<T>(bits);
    }
    std::string_view take_bytes(std::size_t count) {
        if (m_bytes.size() < count) {
            m_ok = false;
            m_bytes = {};
            return {};
        }
        auto taken = m_bytes.substr(0, count);
        m_bytes.remove_prefix(count);
        return taken;
    }
    bool ok() const { return m_ok; }
    bool done() const { return m_bytes.empty(); }
    std::size_t left() const { return m_bytes.size(); }

private:
    std::string_view m_bytes;
    bool m_ok = true;
};

// Relies on connected being the highest PeerState value; a state added above it would be refused
// here.
bool valid_state(std::uint8_t state) {
    return state <= static_cast<std::uint8_t>(PeerState::connected);
}

/// The records of one payload; the problem, or empty.
std::string read_records(std::string_view payload, std::size_t& peer_count, RecordVisitor& visitor) {
    Cursor in(payload);
    // Looks at the running count, so a peer introduced earlier in the same payload is already
    // known.
    const auto known = [&](std::uint32_t index) { return index < peer_count; };
    while (!in.done()) {
        const char type = in.take<char>();
        switch (type) {
        case 'P': {
            const auto index = in.take<std::uint32_t>();
            const auto id_length = in.take<std::uint16_t>();
            const auto name_length = in.take<std::uint16_t>();
            const auto id = in.take_bytes(id_length);
            const auto name = in.take_bytes(name_length);
            if (!in.ok()) return "a peer record is cut short";
            // An index equal to the count adds the next peer and a lower one restates a peer
            // already known; a higher one would leave a gap in the numbering.
            if (index > peer_count || index >= max_peers || id.empty()) return "a peer record is out of order";
            if (index == peer_count) ++peer_count;
            visitor.peer(index, id, name);
            break;
        }
        case 'E': {
            const auto at = in.take<std::int64_t>();
            const auto count = in.take<std::uint32_t>();
            // Checks the count against the bytes really left before looping: with 10 bytes left,
            // at most 10 / 4 = 2 events can follow. Dividing avoids a product that could overflow.
            if (!in.ok() || in.left() / 4 < count) return "an event record is cut short";
            for (std::uint32_t i = 0; i < count; ++i) {
                // The low three bits hold the kind and the rest the peer index: 42 is peer 5 with
                // kind 2, as 42 & 7 = 2 and 42 >> 3 = 5.
                const auto packed = in.take<std::uint32_t>();
                const auto kind = packed & 7;
                if (!known(packed >> 3) || kind > static_cast<std::uint32_t>(EventKind::disconnected))
                    return "an event names no peer or no kind";
                visitor.event(at, packed >> 3, static_cast<EventKind>(kind));
            }
            break;
        }
        case 'O': {
            const auto from = in.take<std::int64_t>();
            const auto to = in.take<std::int64_t>();
            if (!in.ok() || to < from) return "an observed record is cut short or reversed";
            visitor.observed(from, to);
            break;
        }
        case 'L': {
            const auto index = in.take<std::uint32_t>();
            const auto since = in.take<std::int64_t>();
            if (!in.ok() || !known(index)) return "a last-seen record names no peer";
            visitor.last_seen(index, since);
            break;
        }
        case 'S':
        case 'D': {
            const auto from = in.take<std::int64_t>();
            const auto count = in.take<std::uint32_t>();
            if (!in.ok() || in.left() / 2 < count) return "a summary record is cut short";
            // Entries carry no index; their position is the peer, so there can be no more of them
            // than peers.
            if (count > peer_count) return "a summary names no peer";
            const auto length = type == 'S' ? hour_ms : day_ms;
            for (std::uint32_t peer = 0; peer < count; ++peer) {
                Summary summary;
                summary.share = in.take<std::uint8_t>();
                summary.disconnects = in.take<std::uint8_t>();
                if (summary.share > share_steps && summary.share != not_observed) return "a summary does not read";
                // An unobserved entry only holds its place in the sequence and is not reported.
                if (summary.share != not_observed) visitor.summary(from, length, peer, summary);
            }
            break;
        }
        case 'C':
        case 'F': {
            const auto at = in.take<std::int64_t>();
            const auto count = in.take<std::uint32_t>();
            // An entry takes 14 bytes: 4 for the peer, 1 for the state, 1 for the flag and 8 for
            // the time.
            if (!in.ok() || in.left() / 14 < count) return "a snapshot record is cut short";
            // The time is announced before the entries, so the visitor learns of it even when the
            // list is empty.
            if (type == 'C')
                visitor.snapshot_taken(at);
            else
                visitor.folded_until(at);
            for (std::uint32_t i = 0; i < count; ++i) {
                SnapshotEntry entry;
                entry.peer = in.take<std::uint32_t>();
                const auto state = in.take<std::uint8_t>();
                const auto before = in.take<std::uint8_t>();
                entry.since = in.take<std::int64_t>();
                if (!known(entry.peer) || !valid_state(state) || before > 1) return "a snapshot does not read";
                entry.state = static_cast<PeerState>(state);
                entry.since_before = before == 1;
                if (type == 'C')
                    visitor.snapshot(at, entry);
                else
                    visitor.fold_end(at, entry);
            }
            break;
        }
        default: return "a record of unknown type";
        }
    }
    return {};
}

}  // namespace

// The usual CRC-32, with the register inverted at the start and end; the empty input gives 0.
std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char byte : bytes) c = crc_lookup[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string header(std::int64_t history_since) {
    std::string out(magic);
    put(out, format_version);
    put(out, history_since);
    // The checksum is computed before it is appended, so it covers the magic, version and time but
    // not itself.
    put(out, crc32(out));
    return out;
}

void FrameWriter::peer(std::uint32_t index, std::string_view id, std::string_view name) {
    m_payload.push_back('P');
    put(m_payload, index);
    // Both lengths precede both texts and are stored in 16 bits, so id and name must each stay
    // within 65535 bytes to be split correctly on reading.
    put(m_payload, static_cast<std::uint16_t>(id.size()));
    put(m_payload, static_cast<std::uint16_t>(name.size()));
    m_payload.append(id);
    m_payload.append(name);
}

void FrameWriter::events(std::int64_t at, std::span<const std::pair<std::uint32_t, EventKind>> events) {
    // No events leave no record, so the payload can stay empty.
    if (events.empty()) return;
    m_payload.push_back('E');
    put(m_payload, at);
    put(m_payload, static_cast<std::uint32_t>(events.size()));
    for (const auto& [peer, kind] : events) put(m_payload, peer << 3 | static_cast<std::uint32_t>(kind));
}

void FrameWriter::observed(std::int64_t from, std::int64_t to) {
    m_payload.push_back('O');
    put(m_payload, from);
    put(m_payload, to);
}

void FrameWriter::last_seen(std::uint32_t peer, std::int64_t since) {
    m_payload.push_back('L');
    put(m_payload, peer);
    put(m_payload, since);
}

// The caller passes one entry for each index from 0 up, marking gaps as not_observed; type is 'S'
// for an hour or 'D' for a day.
void FrameWriter::summaries(char type, std::int64_t from, std::span<const Summary> entries) {
    m_payload.push_back(type);
    put(m_payload, from);
    put(m_payload, static_cast<std::uint32_t>(entries.size()));
    for (const auto& entry : entries) {
        put(m_payload, entry.share);
        put(m_payload, entry.disconnects);
    }
}

void FrameWriter::snapshot(char type, std::int64_t at, std::span<const SnapshotEntry> entries) {
    m_payload.push_back(type);
    put(m_payload, at);
    put(m_payload, static_cast<std::uint32_t>(entries.size()));
    for (const auto& entry : entries) {
        put(m_payload, entry.peer);
        put(m_payload, static_cast<std::uint8_t>(entry.state));
        put(m_payload, static_cast<std::uint8_t>(entry.since_before ? 1 : 0));
        put(m_payload, entry.since);
    }
}

// Joins payloads, not frames, so the records of both end up under one length and checksum; the
// other writer is left empty.
void FrameWriter::append(FrameWriter&& other) {
    m_payload += other.m_payload;
    other.m_payload.clear();
}

std::string FrameWriter::take_frame() {
    std::string frame;
    frame.reserve(frame_head_bytes + m_payload.size());
    put(frame, static_cast<std::uint32_t>(m_payload.size()));
    put(frame, crc32(m_payload));
    frame += m_payload;
    // Leaves the writer ready for the next frame. An empty payload would still yield a frame of
    // just the 8-byte head, so callers that may have nothing to write test empty() first.
    m_payload.clear();
    return frame;
}

// Records reach the visitor as they are read, so when a problem is returned it may already have
// seen earlier frames and part of the current one; its results then have to be discarded.
// valid_bytes is set only on success.
FileReading read_history(std::string_view bytes, RecordVisitor& visitor) {
    FileReading reading;
    if (bytes.size() < header_bytes || !bytes.starts_with(magic)) {
        reading.problem = "it is no history file";
        return reading;
    }
    Cursor head(bytes.substr(magic.size(), header_bytes - magic.size()));
    const auto version = head.take<std::uint16_t>();
    const auto since = head.take<std::int64_t>();
    // Checked before the version, so a damaged version field is reported as a bad header and not
    // as another format.
    if (head.take<std::uint32_t>() != crc32(bytes.substr(0, header_bytes - 4))) {
        reading.problem = "its header does not check out";
        return reading;
    }
    if (version != format_version) {
        reading.problem = "it is of format version " + std::to_string(version);
        return reading;
    }
    reading.history_since = since;
    std::size_t offset = header_bytes;
    while (offset < bytes.size()) {
        Cursor frame(bytes.substr(offset));
        const auto length = frame.take<std::uint32_t>();
        const auto checksum = frame.take<std::uint32_t>();
        // Cut short by the end of the file: the write that was under way when
        // the process ended.
        if (!frame.ok() || frame.left() < length) break;
        const auto payload = frame.take_bytes(length);
        if (crc32(payload) != checksum) {
            reading.problem = "a record at byte " + std::to_string(offset) + " does not check out";
            return reading;
        }
        if (auto problem = read_records(payload, reading.peer_count, visitor); !problem.empty()) {
            reading.problem = problem + " at byte " + std::to_string(offset);
            return reading;
        }
        offset += frame_head_bytes + length;
        // Called only once all records of the frame were accepted, with the offset just past it.
        visitor.frame_end(offset);
    }
    reading.valid_bytes = offset;
    return reading;
}

}  // namespace history
