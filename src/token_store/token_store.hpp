#pragma once
// The access token in the desktop's secret store (freedesktop Secret Service):
// one item per API URL, found by the attributes application and api_url.
// Synchronous: call from a runtime worker, never from the main thread.
// No function logs or returns the token in an error text.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace token_store {

/// Stores `token` for `api_url`, replacing the token held for it before.
std::expected<void, std::string> store_token(std::string_view api_url, std::string_view token);

/// The token held for `api_url`, or nullopt when there is none.
std::expected<std::optional<std::string>, std::string> load_token(std::string_view api_url);

/// Removes the token held for `api_url`; removing one that is not there succeeds.
std::expected<void, std::string> delete_token(std::string_view api_url);

}  // namespace token_store
