#pragma once
// Where a settings store lives: "<data home>/<application identifier>/<relative path>".

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/environment.hpp"

namespace framework {

/// The file a store opened as `relative_path` lives in. Absolute paths, empty
/// paths and paths with ".." components are refused, so a caller cannot make
/// the store read or write outside the application's data directory.
std::expected<std::filesystem::path, std::string> resolve_store_path(const platform::EnvironmentLookup& environment,
                                                                     std::string_view application_identifier,
                                                                     std::string_view relative_path);

}  // namespace framework
