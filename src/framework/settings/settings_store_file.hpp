#pragma once
// Reading and writing the settings file: a pretty-printed JSON object.

#include <expected>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace framework {

/// The members of the file at `path`. A file that is missing, unreadable, not
/// JSON or not a JSON object gives an empty object: the settings then start
/// afresh and the next save replaces the file. Never creates anything.
nlohmann::json read_settings_file(const std::filesystem::path& path);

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
