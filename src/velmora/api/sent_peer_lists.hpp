#pragma once
// The peer lists answered to the page, remembered by digests of their
// records, so that the next answer for an account can send only the records
// that changed and name the runs of those that did not.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/peer_list/peer_list_writer.hpp"

namespace velmora {

/// The answers the page may build on. Safe to use from several threads.
class SentPeerLists {
public:
    /// Remembers at most `capacity` answers, and the full texts of the newest `texts_held` of them.
    explicit SentPeerLists(std::size_t capacity = 16, std::size_t texts_held = 4);

    /// Remembers `list` under a new answer id and returns the answer for the page, a JSON object:
    /// {"answer": id, "base": since or null, "peers": items}. Each item is a record;
    /// [first, count]: that many records of answer `since`, from index `first` on; or
    /// [index, {"last_seen": value}]: the record of `since` at `index` with a new last_seen value.
    /// Each record of `since` is named at most once. `since` counts only while it is remembered;
    /// otherwise, and when empty, "base" is null and every item is a record.
    std::string answer(WrittenPeerList list, std::string_view since);

    /// The full list text of `answer`, handed out once, or none when it was
    /// handed out or is no longer held. The page takes it once it holds the
    /// answer's list, so the answer it built on is forgotten then.
    std::optional<std::string> take_text(std::string_view answer);

private:
    using Digest = std::array<std::uint8_t, 16>;
    /// A record as the digest of its text without the last_seen value, and a shorter one of that value.
    struct RecordDigest {
        Digest rest;
        std::uint64_t last_seen;
    };
    class BaseRecords;
    class Sha256;
    struct Sent {
        std::string id;
        std::optional<std::string> base;
        std::shared_ptr<const std::vector<RecordDigest>> digests;
        std::optional<std::string> text;
    };

    static RecordDigest digest_of(Sha256& sha256, const WrittenPeerList& list, std::size_t index);
    Sent* find(std::string_view id);

    std::size_t m_capacity;
    std::size_t m_texts_held;
    std::mutex m_mutex;
    std::uint64_t m_next_id = 1;
    /// Oldest first.
    std::deque<Sent> m_sent;
};

}  // namespace velmora
