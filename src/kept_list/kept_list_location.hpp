#pragma once
// Where the kept list of an API URL lives:
// "<cache home>/<application identifier>/peers-<SHA-256 of the URL>.json".

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/environment.hpp"

namespace kept_list {

/// The file for `api_url`. The URL is hashed, so the name holds neither the
/// server's address nor characters a file name cannot take.
std::expected<std::filesystem::path, std::string> kept_list_file(const platform::EnvironmentLookup& environment,
                                                                 std::string_view application_identifier,
                                                                 std::string_view api_url);

}  // namespace kept_list
