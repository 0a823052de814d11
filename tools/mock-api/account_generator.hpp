#pragma once
// Makes a management API peer list of any size, for load tests and benchmarks.

#include <cstddef>
#include <string>

namespace velmora::mock {

struct AccountShape {
    std::size_t peers = 100;
    std::size_t groups = 10;
    std::size_t groups_per_peer = 2;
    unsigned seed = 1;
};

/// A JSON array of `shape.peers` peer objects as the management API writes
/// them, unknown fields included, each in `groups_per_peer` of `groups`
/// groups. The same shape always gives the same text.
std::string generate_account_json(const AccountShape& shape);

}  // namespace velmora::mock
