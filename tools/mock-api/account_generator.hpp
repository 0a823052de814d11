#pragma once
// Makes a management API peer list of any size, for load tests and benchmarks.

#include <cstddef>
#include <string>

#include "mock-api/live_times.hpp"

namespace velmora::mock {

struct AccountShape {
    std::size_t peers = 100;
    std::size_t groups = 10;
    std::size_t groups_per_peer = 2;
    unsigned seed = 1;
};

/// A JSON array of `shape.peers` peer objects as the management API writes
/// them, unknown fields included, each in `groups_per_peer` of `groups`
/// groups, with each "last_seen" an age (see last_seen_age). The same shape
/// always gives the same list; served at the same moment, the same text.
AgedPeerList generate_account(const AccountShape& shape);

/// generate_account(shape), served now.
std::string generate_account_json(const AccountShape& shape);

}  // namespace velmora::mock
