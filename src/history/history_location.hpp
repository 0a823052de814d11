#pragma once
// Where the history of an account lives:
// "<state home>/<application identifier>/history-<SHA-256>.bin", hashed from
// the same text as the account's kept list.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/environment.hpp"

namespace history {

/// The file for the account at `api_url` named by `account` (empty for the
/// first account at the URL), or the error text.
std::expected<std::filesystem::path, std::string> history_file(const platform::EnvironmentLookup& environment,
                                                               std::string_view application_identifier,
                                                               std::string_view api_url, std::string_view account);

}  // namespace history
