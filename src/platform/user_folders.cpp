#include "platform/user_folders.hpp"

#include <string_view>

namespace platform {
namespace {

/// A relative XDG variable is invalid by the XDG rules and is ignored; a
/// relative HOME would place files relative to whatever the working directory
/// happens to be, so only absolute ones count.
std::expected<std::filesystem::path, std::string> base_folder(const EnvironmentLookup& environment,
                                                              std::string_view variable,
                                                              std::string_view below_home) {
    if (auto xdg = environment(variable); xdg && std::filesystem::path(*xdg).is_absolute()) {
        return std::filesystem::path(*xdg);
    }
    if (auto home = environment("HOME"); home && std::filesystem::path(*home).is_absolute()) {
        return std::filesystem::path(*home) / below_home;
    }
    return std::unexpected("neither " + std::string(variable) + " nor HOME holds an absolute path");
}

}  // namespace

std::expected<std::filesystem::path, std::string> data_home(const EnvironmentLookup& environment) {
    return base_folder(environment, "XDG_DATA_HOME", ".local/share");
}

std::expected<std::filesystem::path, std::string> cache_home(const EnvironmentLookup& environment) {
    return base_folder(environment, "XDG_CACHE_HOME", ".cache");
}

std::expected<std::filesystem::path, std::string> config_home(const EnvironmentLookup& environment) {
    return base_folder(environment, "XDG_CONFIG_HOME", ".config");
}

std::expected<std::filesystem::path, std::string> state_home(const EnvironmentLookup& environment) {
    return base_folder(environment, "XDG_STATE_HOME", ".local/state");
}

}  // namespace platform
