/*
 * Runs the strict reader over the counts and both lists before it looks at the time text, so when
 * both hold a fault, the reader's is the one reported.
 */
#include "lib/quick_menu/tray_summary.hpp"

#include "lib/quick_menu/time_text.hpp"

namespace quick_menu {

std::expected<TraySummary, std::string> parse_tray_summary(std::string_view connected, std::string_view total,
                                                           std::string_view favorites, std::string_view accounts,
                                                           std::string_view as_of) {
    auto reading = read_tray_summary(connected, total, favorites, accounts);
    if (!reading.summary) return std::unexpected(std::move(reading.error));
    // An empty time is no fault: the summary then keeps its empty default.
    if (!as_of.empty()) {
        if (auto fault = time_text_fault(as_of)) return std::unexpected("argument `asOf` " + *fault);
        reading.summary->as_of = std::string(as_of);
    }
    return std::move(*reading.summary);
}

}  // namespace quick_menu
