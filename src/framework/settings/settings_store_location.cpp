/*
 * Turns a store's relative path into a full one under the user's data directory, or returns a text
 * saying why it was refused. The path is checked first as written and then in normalised form. The
 * data directory is looked up last, so a malformed path is reported before a missing home.
 */
#include "framework/settings/settings_store_location.hpp"

#include "platform/user_folders.hpp"

namespace framework {

std::expected<std::filesystem::path, std::string> resolve_store_path(const platform::EnvironmentLookup& environment,
                                                                     std::string_view application_identifier,
                                                                     std::string_view relative_path) {
    const std::filesystem::path relative(relative_path);
    if (relative.empty()) return std::unexpected(std::string("The settings store path is empty"));
    // Joining with "/" drops the left side when the right one is absolute, so "/tmp/x" would
    // replace the data directory.
    if (relative.has_root_path()) {
        return std::unexpected("The settings store path must be relative to the application's data directory: " +
                               std::string(relative_path));
    }
    // Checked before normalising, which would fold "a/../b" into "b" and hide the "..".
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

    auto home = platform::data_home(environment);
    if (!home) return std::unexpected("Could not find the data directory for the settings: " + home.error());
    return *home / std::filesystem::path(application_identifier) / normal;
}

}  // namespace framework
