#pragma once
// The bodies of the management commands the page calls.

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "velmora/api/api_error.hpp"
#include "velmora/api/server_name.hpp"

namespace velmora {

/// A compact JSON text, or the error, whose text() the page shows.
using CommandResult = std::expected<std::string, VelmoraError>;
using Completion = std::move_only_function<void(CommandResult)>;

class HttpEngine;

/// Answers the account's peer list as a JSON array, or the error text.
/// `done` may be called on any thread, exactly once.
void fetch_peers(HttpEngine& http, std::string api_url, std::string token, Completion done);

/// Makes the same call as fetch_peers and answers "null" when it succeeds.
void test_connection(HttpEngine& http, std::string api_url, std::string token, Completion done);

// get_server_name (server_name.hpp) is the third command's body; the command
// answers its result as a JSON string.

}  // namespace velmora
