#pragma once
// The kept list: the last peer list applied for one API URL, kept in a
// private file so that the next start can show it while the server cannot be
// reached. The file holds the URL and the peers, never the token.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "velmora/peer_list/peer_list_reader.hpp"

namespace kept_list {

/// Twice the largest answer the client takes (64 MiB): a larger file was not
/// written by us and is not read.
inline constexpr std::size_t max_file_bytes = std::size_t{128} << 20;

/// `account` is empty for the first account at `api_url` (whose file holds
/// only the URL) and the account id for a further one (its file names it too).
///
/// The page's answer for a kept list: `{"peers": [...], "savedAt": <ms since the epoch>}`,
/// where the time is when the list was last saved or confirmed and the peers
/// are the stored text as it is, checked by the peer-list reader. Nullopt when
/// there is no file, or one that is not a regular file of the user's, is too
/// large, is not a kept list, or was kept for another URL: such a file is
/// ignored and the next save replaces it.
std::optional<std::string> load_kept_list(const std::filesystem::path& file, std::string_view api_url,
                                          std::string_view account = {});

/// Keeps `peers_json` as the list of `api_url`, atomically and readable by
/// its owner only. The text must read as a peer list whose peers and groups
/// all have an id and a name. A list equal to the one kept is not written
/// again; only the file's time is renewed, as the list was known true once more.
std::expected<void, std::string> save_kept_list(const std::filesystem::path& file, std::string_view api_url,
                                                std::string_view account, std::string_view peers_json);
/// The same, with `reading` the peer-list reader's reading of `peers_json`:
/// for a caller that reads the list for more than the save.
std::expected<void, std::string> save_kept_list(const std::filesystem::path& file, std::string_view api_url,
                                                std::string_view account, std::string_view peers_json,
                                                const velmora::PeerListReading& reading);

/// The list kept was found the same again: its time moves on, and its peers
/// are answered as the peer-list reader reads the file's text. Fails when
/// there is no kept list of `api_url` and `account` to renew.
std::expected<velmora::PeerListReading, std::string> renew_kept_list(const std::filesystem::path& file, std::string_view api_url,
                                                        std::string_view account);

/// Removes the kept list; no file is no failure.
std::expected<void, std::string> delete_kept_list(const std::filesystem::path& file);

}  // namespace kept_list
