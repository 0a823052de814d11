#pragma once
// Where a settings store lives: "<data home>/<application identifier>/<relative path>".

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace framework {

/// Reads one environment variable; nullopt when it is unset. Injected so that
/// tests need not touch the process environment.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

/// The process environment (getenv).
std::optional<std::string> process_environment(std::string_view name);

/// The user's data home: XDG_DATA_HOME when it holds an absolute path, else
/// "$HOME/.local/share". Fails when neither gives an absolute directory.
std::expected<std::filesystem::path, std::string> data_home(const EnvironmentLookup& environment);

/// The file a store opened as `relative_path` lives in. Absolute paths, empty
/// paths and paths with ".." components are refused, so a caller cannot make
/// the store read or write outside the application's data directory.
std::expected<std::filesystem::path, std::string> resolve_store_path(const EnvironmentLookup& environment,
                                                                     std::string_view application_identifier,
                                                                     std::string_view relative_path);

}  // namespace framework
