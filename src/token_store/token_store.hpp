#pragma once
// The access token in the desktop's secret store (freedesktop Secret Service).
// The first account at an API URL has one item with the attributes
// application and api_url; each further account at the same URL has one with
// an account attribute too. The Secret Service matches every item that holds
// the attributes asked for, so the first account's calls pass over items that
// carry an account: no call ever reaches another account's token.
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

/// Whether `account` can name a further account: 1 to 64 characters of A-Z,
/// a-z, 0-9, '_' and '-'. The error text says so.
std::expected<void, std::string> check_account_id(std::string_view account);

/// The same three for a further account at `api_url`, named by `account`
/// (refused unless check_account_id takes it).
std::expected<void, std::string> store_account_token(std::string_view api_url, std::string_view account,
                                                     std::string_view token);
std::expected<std::optional<std::string>, std::string> load_account_token(std::string_view api_url,
                                                                          std::string_view account);
std::expected<void, std::string> delete_account_token(std::string_view api_url, std::string_view account);

}  // namespace token_store
