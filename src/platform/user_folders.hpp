#pragma once
// The user's base folders by the XDG rules: data, cache, configuration and state.
// Each fails with the reason ("neither XDG_DATA_HOME nor HOME holds an
// absolute path"); the caller says what it looked for.

#include <expected>
#include <filesystem>
#include <string>

#include "platform/environment.hpp"

namespace platform {

/// XDG_DATA_HOME when it holds an absolute path, else "$HOME/.local/share".
std::expected<std::filesystem::path, std::string> data_home(const EnvironmentLookup& environment);

/// XDG_CACHE_HOME when it holds an absolute path, else "$HOME/.cache".
std::expected<std::filesystem::path, std::string> cache_home(const EnvironmentLookup& environment);

/// XDG_CONFIG_HOME when it holds an absolute path, else "$HOME/.config".
std::expected<std::filesystem::path, std::string> config_home(const EnvironmentLookup& environment);

/// XDG_STATE_HOME when it holds an absolute path, else "$HOME/.local/state".
std::expected<std::filesystem::path, std::string> state_home(const EnvironmentLookup& environment);

}  // namespace platform
