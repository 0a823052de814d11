/*
 * Builds the path of a kept list from the user's cache folder, the application identifier and a
 * digest of the API URL, without opening the file; the same URL gives the same name each time.
 */
#include "kept_list/kept_list_location.hpp"

#include <glib.h>

#include "framework/core/glib_handle.hpp"
#include "platform/user_folders.hpp"

namespace kept_list {

std::expected<std::filesystem::path, std::string> kept_list_file(const platform::EnvironmentLookup& environment,
                                                                 std::string_view application_identifier,
                                                                 std::string_view api_url) {
    auto home = platform::cache_home(environment);
    if (!home) return std::unexpected("Could not find the cache directory for the peer list: " + home.error());
    // The size is passed because a string_view need not end in a zero byte.
    framework::GCharPtr digest(g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(api_url.data()), api_url.size()));
    return *home / std::filesystem::path(application_identifier) / ("peers-" + std::string(digest.get()) + ".json");
}

}  // namespace kept_list
