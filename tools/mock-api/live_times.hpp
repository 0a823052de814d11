#pragma once
// Peer lists whose "last_seen" times stay recent: each peer keeps an age, and
// its time is worked out from the clock whenever the list is served.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::mock {

/// How long before the moment of serving a peer was last seen, picked by
/// `draw`, any number (the same draw, the same age): a connected peer 1 to 4 minutes
/// before (a server notes connected peers now and then), any other from 2
/// minutes to 4 weeks before, spread evenly on a log scale.
std::chrono::milliseconds last_seen_age(bool connected, std::uint64_t draw);

/// A time as the management API writes it, always 24 characters:
/// "2024-05-09T13:03:52.579Z".
std::string api_time(std::chrono::system_clock::time_point time);

/// A peer list as JSON text, with the places of its "last_seen" texts and
/// their ages.
class AgedPeerList {
public:
    struct Stamp {
        std::size_t offset;  // of the text's first character, inside the quotes
        std::size_t length;
        std::chrono::milliseconds age;
        // The peer's "connected" value, when connected_length is not 0: its
        // place lies before `offset`, and it is written as `connected`.
        std::size_t connected_offset = 0;
        std::size_t connected_length = 0;
        bool connected = false;
    };

    /// `stamps` in the order of their offsets, none overlapping.
    AgedPeerList(std::string json, std::vector<Stamp> stamps);

    /// The text with each stamped "last_seen" set to its age before `now`.
    /// Times move in whole minutes: lists served within the same minute are
    /// equal, as a server's are between its updates, so a client's refresh
    /// that finds nothing changed stays the usual case.
    std::string at(std::chrono::system_clock::time_point now) const;

    const std::vector<Stamp>& stamps() const { return m_stamps; }

    /// Gives the peer of stamp `index` a new age and, if its "connected"
    /// value has a place, a new state.
    void change(std::size_t index, bool connected, std::chrono::milliseconds age);

private:
    std::string m_json;
    std::vector<Stamp> m_stamps;
};

/// `json`, a management API peer list, with every "last_seen" text of a peer
/// given an age by last_seen_age, drawn from the peer's place in the list.
/// Every other byte stays as it is; a text that is not a JSON array of peer
/// objects gets no stamps and is served unchanged.
AgedPeerList age_last_seen(std::string json);

}  // namespace velmora::mock
