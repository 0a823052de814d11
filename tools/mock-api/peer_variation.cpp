/*
 * Picks a share of the stamped peers at random and gives each a new age and, on the toss of a bit,
 * the opposite connected state. The draws come from one seeded generator, so a step's changes
 * depend on the steps before it.
 */
#include "mock-api/peer_variation.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace velmora::mock {

PeerVariation::PeerVariation(double percent, std::uint64_t seed)
    : m_percent(std::clamp(percent, 0.0, 100.0)), m_random(seed) {}

std::size_t PeerVariation::step(AgedPeerList& peers) {
    const std::size_t count = peers.stamps().size();
    if (m_order.size() != count) {
        m_order.resize(count);
        std::iota(m_order.begin(), m_order.end(), std::size_t{0});
    }
    // lround takes halves up: 2.5 percent of 100 peers changes 3. The clamped percent keeps the
    // result within count, so count - i below is at least 1.
    const auto changing = static_cast<std::size_t>(std::lround(static_cast<double>(count) * m_percent / 100.0));
    // A partial Fisher-Yates shuffle: the first `changing` places are distinct peers.
    for (std::size_t i = 0; i < changing; ++i) {
        std::swap(m_order[i], m_order[i + m_random() % (count - i)]);
        const std::size_t peer = m_order[i];
        const std::uint64_t draw = m_random();
        const bool was_connected = peers.stamps()[peer].connected;
        const bool connected = (draw & 1) != 0 ? !was_connected : was_connected;
        peers.change(peer, connected, last_seen_age(connected, draw >> 1));
    }
    return changing;
}

}  // namespace velmora::mock
