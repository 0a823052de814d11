#include "framework/settings/settings_store_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace framework {

namespace {

std::filesystem::path kept_path(const std::filesystem::path& path) {
    std::filesystem::path kept = path;
    kept += ".corrupt";
    return kept;
}

/// What stood at the path of a file that was not read.
enum class Found {
    file,   // a regular file: kept aside
    link,   // replaced, what it leads to left alone
    other,  // a FIFO, a device or a socket: replaced
};

/// Why the file was not read, and what the save does with it.
SettingsFile not_read(const std::filesystem::path& path, Found found, std::string_view why) {
    SettingsFile file{nlohmann::json::object()};
    std::string subject = "it";
    std::string next;
    if (found == Found::link) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(path, error).string();
        subject = "it is a link to " + target + ", which";
        next = "replaces the link and leaves " + target + " as it is";
        file.replace_link = true;
    } else if (found == Found::other) {
        next = "replaces it";
    } else {
        next = "keeps it as " + kept_path(path).string();
        file.unusable = true;
    }
    file.notice = "The settings file " + path.string() + " was not read (" + subject + " " + std::string(why) +
                  "); the next save " + next + ".";
    return file;
}

}  // namespace

SettingsFile read_settings_file(const std::filesystem::path& path) {
    struct stat status {};
    const Found at_path = ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) ? Found::link : Found::file;
    auto text = platform::read_regular_file(path, max_settings_file_bytes, platform::LinkAtFile::followed_to_own_file);
    if (!text) {
        switch (text.error()) {
        case platform::ReadFailure::too_large:
            return not_read(path, at_path, "is over " + std::to_string(max_settings_file_bytes >> 20) + " MiB");
        case platform::ReadFailure::not_owned: return not_read(path, Found::file, "belongs to another user");
        case platform::ReadFailure::link: {
            struct stat target {};
            const bool gone = ::stat(path.c_str(), &target) != 0 && errno == ENOENT;
            return not_read(path, Found::link, gone ? "does not exist" : "is not a regular file of yours");
        }
        case platform::ReadFailure::not_regular:
            // A folder makes the save fail, with its own text.
            if (S_ISDIR(status.st_mode)) break;
            return not_read(path, Found::other, "is not a regular file");
        case platform::ReadFailure::missing:
        case platform::ReadFailure::unreadable: break;
        }
        return {nlohmann::json::object()};
    }
    auto contents = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    // Also a parse failure (discarded).
    if (!contents.is_object()) return not_read(path, at_path, "holds no JSON object");
    return {std::move(contents)};
}

std::expected<void, std::string> keep_unusable_settings_file(const std::filesystem::path& path) {
    const auto kept = kept_path(path);
    const auto fail = [&](int error) {
        return std::unexpected("Could not set the unusable settings file aside as " + kept.string() + ": " +
                               platform::errno_text(error));
    };
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        // Gone meanwhile, or a link (whose target the save leaves alone): nothing to lose.
        if (errno == ENOENT || errno == ELOOP) return {};
        return fail(errno);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return fail(errno);
    // Private before it moves, so it is never readable by others under the new
    // name; another user's file is not ours to change.
    if (status.st_uid == ::geteuid() && ::fchmod(fd.get(), 0600) != 0) return fail(errno);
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

std::expected<void, std::string> write_settings_file(const std::filesystem::path& path, const nlohmann::json& contents,
                                                     platform::LinkAtFile links) {
    auto bytes = serialise_settings(contents);
    if (!bytes) return std::unexpected(bytes.error());
    const auto target =
        links == platform::LinkAtFile::followed_to_own_file ? platform::own_file_behind_link(path) : std::nullopt;
    // The folder a link leads to is the user's own arrangement (a folder of dotfiles, say).
    const auto folder = target ? platform::FolderAccess::as_found : platform::FolderAccess::owner_only;
    if (auto replaced = platform::replace_file(target.value_or(path), *bytes, 0600, folder); !replaced) {
        return std::unexpected("Could not save the settings to " + target.value_or(path).string() + ": " +
                               replaced.error());
    }
    return {};
}

}  // namespace framework
