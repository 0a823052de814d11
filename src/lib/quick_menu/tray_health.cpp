/*
 * Checks the page's two texts as a pair and builds a `TrayHealth` only when they agree, so a
 * `since` is present exactly when the kind is `unreachable`.
 */
#include "lib/quick_menu/tray_health.hpp"

#include "lib/quick_menu/time_text.hpp"

namespace quick_menu {

std::expected<TrayHealth, std::string> parse_tray_health(std::string_view health, std::string_view since) {
    TrayHealth read;
    if (health == "none")
        read.kind = TrayHealth::Kind::none;
    else if (health == "rejected")
        read.kind = TrayHealth::Kind::rejected;
    else if (health == "unreachable")
        read.kind = TrayHealth::Kind::unreachable;
    else
        return std::unexpected("argument `health` must be \"none\", \"rejected\" or \"unreachable\"");

    if (read.kind != TrayHealth::Kind::unreachable) {
        if (!since.empty()) return std::unexpected("argument `since` must be empty unless the server is unreachable");
        return read;
    }
    // An empty `since` fails here too: the fault "is empty" completes the sentence begun with the
    // argument's name.
    if (auto fault = time_text_fault(since)) return std::unexpected("argument `since` " + *fault);
    read.since = std::string(since);
    return read;
}

}  // namespace quick_menu
