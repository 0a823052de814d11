#pragma once
// Reading and writing the settings file: a pretty-printed JSON object.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace framework {

/// Past this size a settings file is not read: it cannot be one of ours.
inline constexpr std::size_t max_settings_file_bytes = 16 << 20;

struct SettingsFile {
    nlohmann::json contents;  // always an object
    /// The file was read but held no JSON object (not JSON, an array, ...).
    bool unusable = false;
};

/// The members of the file at `path`. A file that is missing, unreadable, not
/// JSON or not a JSON object gives an empty object: the settings then start
/// afresh and the next save replaces the file. Only a regular file of the
/// user's, no larger than max_settings_file_bytes, is read: a link at the
/// file, a FIFO or a device counts as no file. Never creates anything.
SettingsFile read_settings_file(const std::filesystem::path& path);

/// Moves the file at `path` aside as "<name>.corrupt", readable by its owner
/// only, replacing an older one: the store calls it once before its first
/// save replaces a file that read_settings_file found unusable, so that what
/// the user had is not lost without a trace. A file that is gone by then, or
/// a symbolic link (the save replaces the link, not its target), keeps nothing.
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
/// old file is left as it was.
std::expected<void, std::string> write_settings_file(const std::filesystem::path& path, const nlohmann::json& contents);

}  // namespace framework
