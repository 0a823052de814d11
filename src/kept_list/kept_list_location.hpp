#pragma once
// Where the last peer list of an API URL is kept:
// "<cache home>/<application identifier>/peers-<SHA-256 of the URL>.json".

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "framework/settings/settings_store_location.hpp"

namespace peer_cache {

/// The user's cache home: XDG_CACHE_HOME when it holds an absolute path, else
/// "$HOME/.cache". Fails when neither gives an absolute directory.
std::expected<std::filesystem::path, std::string> cache_home(const framework::EnvironmentLookup& environment);

/// The file for `api_url`. The URL is hashed, so the name holds neither the
/// server's address nor characters a file name cannot take.
std::expected<std::filesystem::path, std::string> peer_cache_file(const framework::EnvironmentLookup& environment,
                                                                  std::string_view application_identifier,
                                                                  std::string_view api_url);

}  // namespace peer_cache
