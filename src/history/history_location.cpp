/*
 * Works out the path of an account's history file from the state directory, the application
 * identifier and a SHA-256 over the API URL and the account.
 */
#include "history/history_location.hpp"

#include <glib.h>

#include "glib/glib_handle.hpp"
#include "platform/user_folders.hpp"
#include "token_store/token_store.hpp"

namespace history {

std::expected<std::filesystem::path, std::string> history_file(const platform::EnvironmentLookup& environment,
                                                               std::string_view application_identifier,
                                                               std::string_view api_url, std::string_view account) {
    if (!account.empty()) {
        if (auto checked = token_store::check_account_id(account); !checked) return std::unexpected(checked.error());
    }
    auto home = platform::state_home(environment);
    if (!home) return std::unexpected("Could not find the state directory for the history: " + home.error());
    // Changing this text gives accounts other file names, so the history already written under the
    // old ones would no longer be found.
    std::string hashed(api_url);
    // A URL holds no line break, so no URL of a first account can hash the same.
    if (!account.empty()) (hashed += '\n') += account;
    // The digest is hexadecimal text, so the URL's slashes and its length never reach the file
    // name.
    glib::GCharPtr digest(
        g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(hashed.data()), hashed.size()));
    return *home / std::filesystem::path(application_identifier) / ("history-" + std::string(digest.get()) + ".bin");
}

}  // namespace history
