#pragma once
// Where the kept list of an account lives:
// "<cache home>/<application identifier>/peers-<SHA-256>.json", hashed from the
// API URL for the first account at that URL, and from the URL, a line break
// and the account id for each further one.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/environment.hpp"

namespace kept_list {

/// The folder every account's kept list is in:
/// "<cache home>/<application identifier>".
std::expected<std::filesystem::path, std::string> kept_list_folder(const platform::EnvironmentLookup& environment,
                                                                   std::string_view application_identifier);

/// The file for the account at `api_url` named by `account` (empty for the
/// first account at the URL), or the error text: a further account's id must
/// be one the token store takes (token_store::check_account_id). The name is
/// a hash, so it holds neither the server's address nor characters a file
/// name cannot take.
std::expected<std::filesystem::path, std::string> kept_list_file(const platform::EnvironmentLookup& environment,
                                                                 std::string_view application_identifier,
                                                                 std::string_view api_url, std::string_view account);

}  // namespace kept_list
