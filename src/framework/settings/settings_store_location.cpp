#include "framework/settings/settings_store_location.hpp"

#include <cstdlib>

namespace framework {

std::optional<std::string> process_environment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::expected<std::filesystem::path, std::string> data_home(const EnvironmentLookup& environment) {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    if (auto xdg = environment("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
        return std::filesystem::path(*xdg);
    }
    // A relative HOME would place the file relative to whatever the working
    // directory happens to be, so only an absolute one counts.
    if (auto home = environment("HOME"); home && std::filesystem::path(*home).is_absolute()) {
        return std::filesystem::path(*home) / ".local" / "share";
    }
    return std::unexpected(std::string(
        "Could not find the data directory for the settings: neither XDG_DATA_HOME nor HOME holds an absolute path"));
}

std::expected<std::filesystem::path, std::string> resolve_store_path(const EnvironmentLookup& environment,
                                                                     std::string_view application_identifier,
                                                                     std::string_view relative_path) {
    const std::filesystem::path relative(relative_path);
    if (relative.empty()) return std::unexpected(std::string("The settings store path is empty"));
    if (relative.has_root_path()) {
        return std::unexpected("The settings store path must be relative to the application's data directory: " +
                               std::string(relative_path));
    }
    for (const auto& component : relative) {
        if (component == "..") {
            return std::unexpected("The settings store path must not contain \"..\": " + std::string(relative_path));
        }
    }
    const std::filesystem::path normal = relative.lexically_normal();
    // "." or "dir/" name a directory, not a file.
    if (!normal.has_filename() || normal.filename() == ".") {
        return std::unexpected("The settings store path does not name a file: " + std::string(relative_path));
    }

    auto home = data_home(environment);
    if (!home) return std::unexpected(home.error());
    return *home / std::filesystem::path(application_identifier) / normal;
}

}  // namespace framework
