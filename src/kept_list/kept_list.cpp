/*
 * Stores one peer list per file and gives it back only for the API URL and account it was kept
 * for. Saving checks the list first, then either renews the time of a file that already holds the
 * same bytes or replaces the file. The modification time thus serves as the time the list was last
 * confirmed, and loading reports it as savedAt. Loading, comparing and renewing work on one open
 * descriptor each, so the bytes and the time belong to the same file even if the path is replaced
 * meanwhile.
 */
#include "kept_list/kept_list.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "kept_list/kept_list_text.hpp"
#include "platform/files.hpp"

namespace kept_list {
namespace {

// Whole milliseconds, the rest cut off: 5 s and 250,999,999 ns give 5250.
std::int64_t modified_ms(const struct stat& status) {
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

}  // namespace

std::optional<std::string> load_kept_list(const std::filesystem::path& file, std::string_view api_url,
                                          std::string_view account) {
    auto fd = platform::open_regular_file(file, max_file_bytes);
    if (!fd) return std::nullopt;
    struct stat status {};
    if (::fstat(fd->get(), &status) != 0) return std::nullopt;
    const auto bytes = platform::read_open_file(fd->get(), max_file_bytes);
    if (!bytes) return std::nullopt;

    // The URL and account are checked here; a list kept for others gives no answer, just like a
    // missing file.
    const auto peers = kept_peers_of(*bytes, api_url, account);
    if (!peers) return std::nullopt;

    std::string answer = "{\"peers\":";
    // The 32 covers the end of the answer: 11 characters for the key with its comma and colon, 13
    // digits for a present-day time, and the brace.
    answer.reserve(answer.size() + peers->size() + 32);
    answer.append(*peers);
    answer += ",\"savedAt\":";
    answer += std::to_string(modified_ms(status));
    answer += '}';
    return answer;
}

std::expected<void, std::string> save_kept_list(const std::filesystem::path& file, std::string_view api_url,
                                                std::string_view account, std::string_view peers_json) {
    return save_kept_list(file, api_url, account, peers_json, velmora::read_peer_list(peers_json));
}

std::expected<void, std::string> save_kept_list(const std::filesystem::path& file, std::string_view api_url,
                                                std::string_view account, std::string_view peers_json,
                                                const velmora::PeerListReading& reading) {
    // Checked before the file is opened, so a bad list leaves the last good one and its time as
    // they were.
    if (auto problem = peer_list_problem(reading))
        return std::unexpected("The peer list to keep is not one: " + *problem);
    // In pieces, compared with the file and written without a copy of the
    // whole: a large account's list is several MB, saved every refresh.
    const KeptFilePieces kept = kept_file_pieces(api_url, account, peers_json);
    const auto pieces = kept.pieces();
    // A file that cannot be opened is no error here; it is simply replaced below.
    if (auto fd = platform::open_regular_file(file, max_file_bytes)) {
        // The same list: its time moves on, its bytes stay where they are.
        if (platform::open_file_holds(fd->get(), pieces) && ::futimens(fd->get(), nullptr) == 0) return {};
    }
    if (auto replaced = platform::replace_file(file, pieces, 0600, platform::FolderAccess::owner_only); !replaced) {
        return std::unexpected("Could not keep the peer list in " + file.string() + ": " + replaced.error());
    }
    return {};
}

std::expected<velmora::PeerListReading, std::string> renew_kept_list(const std::filesystem::path& file,
                                                                     std::string_view api_url,
                                                                     std::string_view account) {
    auto fd = platform::open_regular_file(file, max_file_bytes);
    if (!fd) return std::unexpected("No kept peer list to renew in " + file.string());
    const auto bytes = platform::read_open_file(fd->get(), max_file_bytes);
    if (!bytes) return std::unexpected("Could not read the kept peer list " + file.string());
    // Read once, for the check and for the caller.
    const auto text = kept_text_of(*bytes, api_url, account);
    if (!text) return std::unexpected("No kept peer list to renew in " + file.string());
    auto reading = velmora::read_peer_list(*text);
    // The time moves only after the text has passed the same check as a save, so a list that fails
    // it never counts as confirmed.
    if (peer_list_problem(reading)) return std::unexpected("No kept peer list to renew in " + file.string());
    if (::futimens(fd->get(), nullptr) != 0)
        return std::unexpected("Could not renew the kept peer list " + file.string() + ": " +
                               platform::errno_text(errno));
    return reading;
}

std::expected<void, std::string> delete_kept_list(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected("Could not remove the kept peer list " + file.string() + ": " +
                               platform::errno_text(errno));
    }
    return {};
}

}  // namespace kept_list
