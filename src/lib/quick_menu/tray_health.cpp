/*
 * Reads two texts from the page into one health value, checking them as a pair: the kind decides
 * whether a time is required or forbidden. The time is matched character by character, so its
 * length and colon are settled before any digit is looked at.
 */
#include "lib/quick_menu/tray_health.hpp"

namespace quick_menu {
namespace {

bool is_digit_up_to(char c, char last) {
    return c >= '0' && c <= last;
}

// "HH:MM" on the 24-hour clock, two digits each.
bool is_time_of_day(std::string_view text) {
    if (text.size() != 5 || text[2] != ':') return false;
    // The second hour digit depends on the first: "19:59" and "23:59" pass, "24:00" does not.
    const bool hour = (is_digit_up_to(text[0], '1') && is_digit_up_to(text[1], '9')) ||
                      (text[0] == '2' && is_digit_up_to(text[1], '3'));
    return hour && is_digit_up_to(text[3], '5') && is_digit_up_to(text[4], '9');
}

}  // namespace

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
    // An empty time is refused here too, since it fails the length test.
    if (!is_time_of_day(since)) return std::unexpected("argument `since` must be a time of day as HH:MM");
    read.since = std::string(since);
    return read;
}

}  // namespace quick_menu
