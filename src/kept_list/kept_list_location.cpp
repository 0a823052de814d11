#include "peer_cache/peer_cache_location.hpp"

#include <glib.h>

#include "framework/core/glib_handle.hpp"

namespace peer_cache {

std::expected<std::filesystem::path, std::string> cache_home(const framework::EnvironmentLookup& environment) {
    // A relative XDG_CACHE_HOME is invalid by the XDG rules and is ignored.
    if (auto xdg = environment("XDG_CACHE_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
        return std::filesystem::path(*xdg);
    }
    if (auto home = environment("HOME"); home && std::filesystem::path(*home).is_absolute()) {
        return std::filesystem::path(*home) / ".cache";
    }
    return std::unexpected(
        std::string("Could not find the cache directory for the peer list: neither XDG_CACHE_HOME nor HOME holds an "
                    "absolute path"));
}

std::expected<std::filesystem::path, std::string> peer_cache_file(const framework::EnvironmentLookup& environment,
                                                                  std::string_view application_identifier,
                                                                  std::string_view api_url) {
    auto home = cache_home(environment);
    if (!home) return std::unexpected(home.error());
    framework::GCharPtr digest(g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(api_url.data()), api_url.size()));
    return *home / std::filesystem::path(application_identifier) / ("peers-" + std::string(digest.get()) + ".json");
}

}  // namespace peer_cache
