#include "framework/settings/settings_store_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files.hpp"

namespace framework {

SettingsFile read_settings_file(const std::filesystem::path& path) {
    auto text = platform::read_regular_file(path, max_settings_file_bytes);
    if (!text) return {nlohmann::json::object()};
    auto contents = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!contents.is_object()) return {nlohmann::json::object(), true};  // also a parse failure (discarded)
    return {std::move(contents)};
}

std::expected<void, std::string> keep_unusable_settings_file(const std::filesystem::path& path) {
    std::filesystem::path kept = path;
    kept += ".corrupt";
    const auto fail = [&](int error) {
        return std::unexpected("Could not set the unusable settings file aside as " + kept.string() + ": " +
                               platform::errno_text(error));
    };
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        // Gone meanwhile, or a link (whose target the save leaves alone): nothing to lose.
        if (errno == ENOENT || errno == ELOOP) return {};
        return fail(errno);
    }
    // Private before it moves, so it is never readable by others under the new name.
    if (::fchmod(fd.get(), 0600) != 0) return fail(errno);
    // The rename replaces an older kept file; the save that follows syncs the directory.
    if (::rename(path.c_str(), kept.c_str()) != 0) return fail(errno);
    return {};
}

std::expected<std::string, std::string> serialise_settings(const nlohmann::json& contents) {
    try {
        return contents.dump(2);
    } catch (const nlohmann::json::exception& error) {
        // Only a text that is not valid UTF-8 gets here.
        return std::unexpected(std::string("The settings cannot be written as JSON: ") + error.what());
    }
}

std::expected<void, std::string> write_settings_file(const std::filesystem::path& path,
                                                     const nlohmann::json& contents) {
    auto bytes = serialise_settings(contents);
    if (!bytes) return std::unexpected(bytes.error());
    if (auto replaced = platform::replace_file(path, *bytes, 0600, platform::FolderAccess::owner_only); !replaced) {
        return std::unexpected("Could not save the settings to " + path.string() + ": " + replaced.error());
    }
    return {};
}

}  // namespace framework
