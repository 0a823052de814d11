#include "kept_list/kept_list.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/files.hpp"
#include "velmora/peer_list/peer_list_reader.hpp"

namespace kept_list {
namespace {

/// The file's bytes up to the peers: the URL first, so that a reader can tell
/// a file kept for another URL (a hash collision, a copied file) from its own.
std::string file_head(std::string_view api_url, std::string_view account) {
    const auto json_text = [](std::string_view text) {
        return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    std::string head = "{\"apiUrl\":" + json_text(api_url);
    if (!account.empty()) head += ",\"account\":" + json_text(account);
    return head + ",\"peers\":";
}

/// Why `peers_json` is no list to keep, or nullopt when it is one: the peer
/// list reader's rules and limits, and an id and a name on every peer and
/// group, as the page's records have.
std::optional<std::string> problem_with(std::string_view peers_json) {
    const auto reading = velmora::read_peer_list(peers_json);
    if (reading.error) return *reading.error;
    for (const auto& peer : reading.peers) {
        if (peer.id.empty() || peer.name.empty()) return std::string("a peer without an id or a name");
        for (const auto& group : peer.groups) {
            if (group.id.empty() || group.name.empty()) return std::string("a group without an id or a name");
        }
    }
    return std::nullopt;
}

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

    // The file is ours only in the exact form save_kept_list writes.
    const std::string head = file_head(api_url, account);
    const std::string_view text = *bytes;
    if (!text.starts_with(head) || !text.ends_with('}') || text.size() < head.size() + 1) return std::nullopt;
    const std::string_view peers = text.substr(head.size(), text.size() - head.size() - 1);
    if (problem_with(peers)) return std::nullopt;

    std::string answer = "{\"peers\":";
    answer.reserve(answer.size() + peers.size() + 32);
    answer.append(peers);
    answer += ",\"savedAt\":";
    answer += std::to_string(modified_ms(status));
    answer += '}';
    return answer;
}

std::expected<void, std::string> save_kept_list(const std::filesystem::path& file, std::string_view api_url,
                                                std::string_view account, std::string_view peers_json) {
    if (auto problem = problem_with(peers_json)) return std::unexpected("The peer list to keep is not one: " + *problem);
    std::string bytes = file_head(api_url, account);
    bytes.append(peers_json);
    bytes += '}';
    if (auto fd = platform::open_regular_file(file, max_file_bytes)) {
        // The same list: its time moves on, its bytes stay where they are.
        if (platform::read_open_file(fd->get(), max_file_bytes) == bytes && ::futimens(fd->get(), nullptr) == 0)
            return {};
    }
    if (auto replaced = platform::replace_file(file, bytes, 0600, platform::FolderAccess::owner_only); !replaced) {
        return std::unexpected("Could not keep the peer list in " + file.string() + ": " + replaced.error());
    }
    return {};
}

std::expected<void, std::string> delete_kept_list(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected("Could not remove the kept peer list " + file.string() + ": " +
                               platform::errno_text(errno));
    }
    return {};
}

}  // namespace kept_list
