#pragma once
// The page's tray summary, read as tray_summary_reader.hpp reads it, with the
// fault as an error value.

#include <expected>
#include <string>
#include <string_view>

#include "lib/quick_menu/tray_summary_reader.hpp"

namespace quick_menu {

/// read_tray_summary's summary with `as_of`, empty or a time of day that
/// passes `time_text_fault`; or the first fault's text.
std::expected<TraySummary, std::string> parse_tray_summary(std::string_view connected, std::string_view total,
                                                           std::string_view favorites, std::string_view accounts,
                                                           std::string_view as_of);

}  // namespace quick_menu
