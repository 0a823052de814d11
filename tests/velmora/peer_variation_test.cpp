// mock-api --vary: consecutive answers of a generated account differ in the
// asked share of peers, and only in their state and time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "mock-api/account_generator.hpp"
#include "mock-api/peer_variation.hpp"
#include "velmora/peer_list/peer_list_reader.hpp"

namespace velmora {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Fixed, so that two answers taken at it differ only by what the variation did, not because the
// served times moved on.
const system_clock::time_point serving_moment = sys_days{2026y / December / 16} + 10h + 30min;

struct Difference {
    // Peers whose state or time differs; a peer that differs in both counts once.
    std::size_t changed = 0;
    std::size_t flipped = 0;
};

/// Compares two answers peer by peer; anything beyond "connected" and
/// "last_seen" that differs fails the test.
Difference compare(const std::string& before, const std::string& after) {
    const PeerListReading old_list = read_peer_list(before);
    const PeerListReading new_list = read_peer_list(after);
    EXPECT_FALSE(old_list.error);
    EXPECT_FALSE(new_list.error);
    Difference difference;
    if (old_list.peers.size() != new_list.peers.size()) {
        // The loop below reads both lists by one index, so lists of unequal length end the
        // comparison here, with zero counts.
        ADD_FAILURE() << "the number of peers changed";
        return difference;
    }
    for (std::size_t i = 0; i < old_list.peers.size(); ++i) {
        const ApiPeer& old_peer = old_list.peers[i];
        ApiPeer new_peer = new_list.peers[i];
        if (new_peer.connected != old_peer.connected || new_peer.last_seen != old_peer.last_seen) {
            ++difference.changed;
        }
        if (new_peer.connected != old_peer.connected) ++difference.flipped;
        // Both allowed differences are taken out of the copy, so the whole-peer comparison fails
        // on whatever else differs.
        new_peer.connected = old_peer.connected;
        new_peer.last_seen = old_peer.last_seen;
        EXPECT_EQ(new_peer, old_peer) << "peer " << i << " changed beyond its state and time";
    }
    return difference;
}

// Shares are rounded to whole peers: 5 % of 1010 is 50.5 and gives 51, 0.1 % of 400 is 0.4 and
// gives 0. Had a step picked one peer twice, the comparison would count it once and fall short of
// the asked number.
TEST(PeerVariation, EachStepChangesTheAskedShareOfDistinctPeers) {
    struct Case {
        double percent;
        std::size_t peers;
        std::size_t changed;
    } const cases[] = {
        {0, 200, 0}, {5, 200, 10}, {5, 1010, 51}, {0.1, 400, 0}, {100, 60, 60},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.percent << " % of " << row.peers);
        mock::AgedPeerList list = mock::generate_account({.peers = row.peers, .groups = 4, .groups_per_peer = 2});
        mock::PeerVariation variation(row.percent, 7);
        std::string previous = list.at(serving_moment);
        for (int step = 0; step < 3; ++step) {
            EXPECT_EQ(variation.step(list), row.changed);
            const std::string next = list.at(serving_moment);
            EXPECT_EQ(compare(previous, next).changed, row.changed) << "step " << step;
            previous = next;
        }
    }
}

TEST(PeerVariation, ChangedPeersFlipOrReportInWithATimeThatFitsTheirState) {
    mock::AgedPeerList list = mock::generate_account({.peers = 2000, .groups = 10, .groups_per_peer = 1});
    const std::string before = list.at(serving_moment);
    // The changes stay in the list, so the variation itself may be a temporary. 10 % of 2000 peers
    // gives the 200 expected below.
    mock::PeerVariation(10, 3).step(list);
    const std::string after = list.at(serving_moment);
    const Difference difference = compare(before, after);
    EXPECT_EQ(difference.changed, 200u);
    // About half of them each way.
    EXPECT_GT(difference.flipped, 60u);
    EXPECT_LT(difference.flipped, 140u);
    for (const ApiPeer& peer : read_peer_list(after).peers) {
        if (!peer.connected || !peer.last_seen) continue;
        // Texts are compared in place of times, which holds as long as api_time writes fixed-width
        // fields from the year down. For a moment of 10:30 the bounds are 10:26 and 10:29, and
        // connected peers the step left alone are held to them too.
        EXPECT_LE(std::string(*peer.last_seen), mock::api_time(serving_moment - 1min)) << peer.name;
        EXPECT_GE(std::string(*peer.last_seen), mock::api_time(serving_moment - 4min)) << peer.name;
    }
}

TEST(PeerVariation, TheSameSeedGivesTheSameAnswers) {
    const mock::AccountShape shape{.peers = 300, .groups = 5, .groups_per_peer = 2};
    // Builds list and variation anew on each call, so that two results can differ only through the
    // seed. The four answers are joined, so a difference in a single step shows.
    const auto answers = [&](std::uint64_t seed) {
        mock::AgedPeerList list = mock::generate_account(shape);
        mock::PeerVariation variation(5, seed);
        std::string all;
        for (int step = 0; step < 4; ++step) {
            variation.step(list);
            all += list.at(serving_moment);
        }
        return all;
    };
    EXPECT_EQ(answers(11), answers(11));
    EXPECT_NE(answers(11), answers(12));
}

}  // namespace
}  // namespace velmora
