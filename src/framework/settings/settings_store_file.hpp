#pragma once
// Reading and writing the settings file: a pretty-printed JSON object.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/files.hpp"

namespace framework {

/// Past this size a settings file is not read: it cannot be one of ours.
inline constexpr std::size_t max_settings_file_bytes = 16 << 20;

struct SettingsFile {
    nlohmann::json contents;  // always an object
    /// The file was there but was not read as settings: one that held no JSON
    /// object, or a regular file the reader refuses (over the size limit,
    /// another user's). The first save keeps it aside.
    bool unusable = false;
    /// A link at the file was not read as settings: the save replaces the
    /// link and leaves what it leads to alone. Otherwise a save writes through
    /// a link to a regular file of the user's, replacing that file.
    bool replace_link = false;
    /// For the user, one line: why the file was not read, and what the next
    /// save does with it. Empty when it was read, or was missing.
    std::string notice{};
};

/// The members of the file at `path`. A file that is missing, unreadable, not
/// JSON or not a JSON object gives an empty object: the settings then start
/// afresh and the next save replaces the file. Only a regular file of the
/// user's, no larger than max_settings_file_bytes, is read, also through a
/// link (or a chain of them) at the file; another link, a FIFO or a device
/// counts as no file, and is never opened. Never creates anything.
SettingsFile read_settings_file(const std::filesystem::path& path);

/// Moves the file at `path` aside as "<name>.corrupt", readable by its owner
/// only, replacing an older one: the store calls it once before its first
/// save replaces a file that read_settings_file found unusable, so that what
/// the user had is not lost without a trace. Another user's file keeps its
/// mode. A file that is gone by then, or a symbolic link (the save replaces
/// the link, not its target), keeps nothing.
std::expected<void, std::string> keep_unusable_settings_file(const std::filesystem::path& path);

/// The file's bytes for `contents`: two-space indentation, members in byte
/// order of their names, only the escapes JSON requires, no final newline.
std::expected<std::string, std::string> serialise_settings(const nlohmann::json& contents);

/// Replaces the file at `path` with `contents`, creating missing directories
/// (0700). The folder that holds the file is made 0700 and the file 0600, also
/// when they were there before with wider modes, since the file names the
/// user's management server and peers. The bytes go to a temporary file in the
/// same directory that is synced and renamed over the old file, so a crash
/// leaves either the old or the new file, never a truncated one. On failure the
/// old file is left as it was. With `links` followed_to_own_file, a link at
/// `path` to a regular file of the user's has that file replaced in the same
/// way, in its own folder, which is left as it is; any other link is replaced.
std::expected<void, std::string> write_settings_file(const std::filesystem::path& path, const nlohmann::json& contents,
                                                     platform::LinkAtFile links = platform::LinkAtFile::refused);

}  // namespace framework
