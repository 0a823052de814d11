/*
 * Both commands run the same list_peers request and pass its error on unchanged; they differ only
 * in what a success answers.
 */
#include "velmora/api/management_commands.hpp"

#include <utility>

#include "velmora/api/list_peers.hpp"
#include "velmora/peer_list/peer_list_writer.hpp"

namespace velmora {

void fetch_peers(HttpEngine& http, std::string api_url, std::string token, Completion done) {
    // `done` is move-only, so the callback takes it over, and calling it needs `mutable`.
    list_peers(http, api_url, token, [done = std::move(done)](PeerListResult result) mutable {
        if (!result) {
            done(std::unexpected(std::move(result.error())));
            return;
        }
        done(write_peer_list(result->peers));
    });
}

void test_connection(HttpEngine& http, std::string api_url, std::string token, Completion done) {
    list_peers(http, api_url, token, [done = std::move(done)](PeerListResult result) mutable {
        if (!result) {
            done(std::unexpected(std::move(result.error())));
            return;
        }
        // The peers are dropped unwritten, so an account with none succeeds too.
        done(std::string("null"));
    });
}

}  // namespace velmora
