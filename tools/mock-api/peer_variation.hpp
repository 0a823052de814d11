#pragma once
// A network that changes between two answers of its server: on each step a
// share of the peers connects, disconnects or reports in anew.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "mock-api/live_times.hpp"

namespace velmora::mock {

class PeerVariation {
public:
    /// `percent` of the peers change on each step (0 to 100); the same seed,
    /// the same changes.
    PeerVariation(double percent, std::uint64_t seed);

    /// Changes that share of `peers`, each a different peer: half of them
    /// flip "connected" (with a "last_seen" age that fits the new state), the
    /// others keep their state and get a new "last_seen" age. Returns how
    /// many peers changed.
    std::size_t step(AgedPeerList& peers);

private:
    double m_percent;
    std::mt19937_64 m_random;
    // A permutation of the peers' places, shuffled in part on each step.
    std::vector<std::size_t> m_order;
};

}  // namespace velmora::mock
