#pragma once
// The peer lists the benchmarks read: a generated account of `peers` peers,
// one group for every 25 of them and two groups a peer, made once a run.

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>

#include "mock-api/account_generator.hpp"

namespace velmora::bench {

inline const std::string& peer_list_body(std::size_t peers) {
    static std::map<std::size_t, std::string> bodies;
    auto [it, inserted] = bodies.try_emplace(peers);
    if (inserted) {
        it->second = mock::generate_account_json(
            {.peers = peers, .groups = std::max<std::size_t>(4, peers / 25), .groups_per_peer = 2});
    }
    return it->second;
}

}  // namespace velmora::bench
