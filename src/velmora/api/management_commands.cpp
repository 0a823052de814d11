/*
 * Runs list_peers for each command and turns its result into the JSON text handed to `done`; an
 * error passes through unchanged. That happens inside the completion, on whichever thread
 * list_peers calls it.
 */
#include "velmora/api/management_commands.hpp"

#include <utility>

#include "velmora/api/list_peers.hpp"
#include "velmora/api/sent_peer_lists.hpp"
#include "velmora/peer_list/peer_list_writer.hpp"

namespace velmora {

void fetch_peers(HttpEngine& http, std::string api_url, std::string token, Completion done) {
    list_peers(http, api_url, token, [done = std::move(done)](PeerListResult result) mutable {
        if (!result) {
            done(std::unexpected(std::move(result.error())));
            return;
        }
        done(write_peer_list(result->peers));
    });
}

void fetch_peer_changes(HttpEngine& http, SentPeerLists& sent, std::string api_url, std::string token,
                        std::string since, Completion done) {
    // `sent` is held by reference and must outlive the request; `since` is moved in, as this
    // function can return before the answer comes.
    list_peers(http, api_url, token,
               [&sent, since = std::move(since), done = std::move(done)](PeerListResult result) mutable {
                   if (!result) {
                       done(std::unexpected(std::move(result.error())));
                       return;
                   }
                   done(sent.answer(write_peer_list_records(result->peers), since));
               });
}

void test_connection(HttpEngine& http, std::string api_url, std::string token, Completion done) {
    list_peers(http, api_url, token, [done = std::move(done)](PeerListResult result) mutable {
        if (!result) {
            done(std::unexpected(std::move(result.error())));
            return;
        }
        // Reached only once the body was read as a peer list, so a bare 2xx status is not enough.
        done(std::string("null"));
    });
}

}  // namespace velmora
