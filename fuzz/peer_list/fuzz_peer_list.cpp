// Feeds arbitrary bytes to the peer list reader. Checks that it yields a whole
// list or an error and never a part, that the fast reader never accepts what
// the exact reader rejects or reads it differently, and that a list it accepts
// survives conversion, writing and reading again unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "velmora/peer_list/peer_conversion.hpp"
#include "velmora/peer_list/peer_list_exact_reader.hpp"
#include "velmora/peer_list/peer_list_reader.hpp"
#include "velmora/peer_list/peer_list_writer.hpp"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    velmora::PeerListReading reading = velmora::read_peer_list(json);
    velmora::PeerListReading exact = velmora::detail::read_peer_list_exactly(json);

    require(reading.error.has_value() == exact.error.has_value());
    if (reading.error) {
        require(reading.peers.empty() && exact.peers.empty());
        require(*reading.error == *exact.error);
        require(reading.error->find(" at line ") != std::string::npos);
        return 0;
    }
    require(reading.peers == exact.peers);

    const velmora::PeerList list = velmora::to_peer_list(std::move(reading));
    for (const velmora::Peer& peer : list.peers) {
        require(!peer.id.empty() && !peer.name.empty());
        for (const velmora::PeerGroup& group : peer.groups) require(!group.id.empty() && !group.name.empty());
    }
    const std::string written = velmora::write_peer_list(list.peers);
    velmora::PeerListReading again = velmora::read_peer_list(written);
    require(!again.error);
    require(velmora::to_peer_list(std::move(again)).peers == list.peers);
    return 0;
}
