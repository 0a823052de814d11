#include "peer_cache/peer_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "framework/settings/private_file.hpp"

namespace peer_cache {
namespace {

using nlohmann::json;

std::string json_text(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

/// The file's bytes for a list: the URL first, so that a reader can tell a
/// file kept for another URL (a hash collision, a copied file) from its own.
std::string file_bytes(std::string_view api_url, std::string_view peers_json) {
    std::string bytes = "{\"apiUrl\":" + json_text(api_url) + ",\"peers\":";
    bytes.append(peers_json);
    bytes += '}';
    return bytes;
}

bool is_json_array(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && text[start] == '[' && json::accept(text);
}

std::int64_t modified_ms(const struct stat& status) {
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

}  // namespace

std::optional<std::string> load_peer_list(const std::filesystem::path& file, std::string_view api_url) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    auto text = framework::read_whole_file(file);
    if (!text) return std::nullopt;
    auto kept = json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!kept.is_object()) return std::nullopt;
    const auto url = kept.find("apiUrl");
    const auto peers = kept.find("peers");
    if (url == kept.end() || !url->is_string() || url->get_ref<const std::string&>() != api_url) return std::nullopt;
    if (peers == kept.end() || !peers->is_array()) return std::nullopt;
    return json_text(json{{"peers", std::move(*peers)}, {"savedAt", modified_ms(status)}});
}

std::expected<void, std::string> save_peer_list(const std::filesystem::path& file, std::string_view api_url,
                                                std::string_view peers_json) {
    if (!is_json_array(peers_json)) return std::unexpected(std::string("The peer list to keep is not a JSON array"));
    const std::string bytes = file_bytes(api_url, peers_json);
    if (framework::read_whole_file(file) == bytes) {
        // The same list: its time moves on, its bytes stay where they are.
        if (::utimensat(AT_FDCWD, file.c_str(), nullptr, 0) == 0) return {};
    }
    if (auto replaced = framework::replace_private_file(file, bytes); !replaced) {
        return std::unexpected("Could not keep the peer list in " + file.string() + ": " + replaced.error());
    }
    return {};
}

std::expected<void, std::string> delete_peer_list(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected("Could not remove the kept peer list " + file.string() + ": " +
                               framework::errno_text(errno));
    }
    return {};
}

}  // namespace peer_cache
