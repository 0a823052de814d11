/*
 * Adapts the reader's result to `std::expected`: a missing summary is what marks a failure, and
 * the summary or the error text is moved out.
 */
#include "lib/quick_menu/tray_summary.hpp"

namespace quick_menu {

std::expected<TraySummary, std::string> parse_tray_summary(std::string_view connected, std::string_view total,
                                                           std::string_view favorites, std::string_view accounts) {
    auto reading = read_tray_summary(connected, total, favorites, accounts);
    if (!reading.summary) return std::unexpected(std::move(reading.error));
    return std::move(*reading.summary);
}

}  // namespace quick_menu
