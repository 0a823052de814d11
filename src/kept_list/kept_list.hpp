#pragma once
// The last peer list applied for one API URL, kept in a private file so that
// the next start can show it while the server cannot be reached. The file
// holds the URL and the peers, never the token.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace peer_cache {

/// The page's answer for a kept list: `{"peers": [...], "savedAt": <ms since the epoch>}`,
/// where the time is when the list was last saved or confirmed. Nullopt when
/// there is no file, or one that cannot be read, is not a kept list, or was
/// kept for another URL: such a file is ignored and the next save replaces it.
std::optional<std::string> load_peer_list(const std::filesystem::path& file, std::string_view api_url);

/// Keeps `peers_json`, which must be a JSON array, as the list of `api_url`,
/// atomically and readable by its owner only. A list equal to the one kept is
/// not written again; only the file's time is renewed, as the list was known
/// true once more.
std::expected<void, std::string> save_peer_list(const std::filesystem::path& file, std::string_view api_url,
                                                std::string_view peers_json);

/// Removes the kept list; no file is no failure.
std::expected<void, std::string> delete_peer_list(const std::filesystem::path& file);

}  // namespace peer_cache
