#pragma once
// The one request the program makes to the management API: the account's
// peer list.

#include <expected>
#include <functional>
#include <string_view>
#include <vector>

#include "velmora/api/api_error.hpp"
#include "velmora/peer_list/peer.hpp"

namespace velmora {

class HttpEngine;

using PeerListResult = std::expected<PeerList, VelmoraError>;
using PeerListCompletion = std::move_only_function<void(PeerListResult)>;

/// GETs the base URL of `api_url` followed by "/api/peers", authorised with
/// `token`, on a fresh connection, and reads the answer into peers in server
/// order. `done` is called exactly once, on any thread.
void list_peers(HttpEngine& http, std::string_view api_url, std::string_view token, PeerListCompletion done);

}  // namespace velmora
