// The demo account and the generated load-test accounts must stay readable
// peer lists, or the demos and benchmarks measure an error path.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mock-api/account_generator.hpp"
#include "velmora/peer_list/peer_list_reader.hpp"

namespace velmora {
namespace {

TEST(SampleAccounts, DemoAccountIsAValidPeerList) {
    std::ifstream in(VELMORA_DEMO_ACCOUNT, std::ios::binary);
    ASSERT_TRUE(in);
    std::ostringstream text;
    text << in.rdbuf();
    const PeerListReading reading = read_peer_list(text.str());
    ASSERT_FALSE(reading.error) << *reading.error;
    EXPECT_EQ(reading.peers.size(), 40u);
}

TEST(SampleAccounts, GeneratedAccountsHaveTheAskedShape) {
    const PeerListReading reading =
        read_peer_list(mock::generate_account_json({.peers = 500, .groups = 20, .groups_per_peer = 3}));
    ASSERT_FALSE(reading.error) << *reading.error;
    ASSERT_EQ(reading.peers.size(), 500u);
    for (const ApiPeer& peer : reading.peers) EXPECT_EQ(peer.groups.size(), 3u);
}

}  // namespace
}  // namespace velmora
