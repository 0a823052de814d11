#pragma once
// How the account shown fares, as the page tells the tray: its token
// rejected, or its server out of reach since a time of day. The tray shows it
// in its title, and a rejected token also in its attention state.

#include <expected>
#include <string>
#include <string_view>

namespace quick_menu {

struct TrayHealth {
    enum class Kind { none, rejected, unreachable };
    Kind kind = Kind::none;
    /// For `unreachable`: the local time of the first failure in a row, as the page's locale writes it; empty otherwise.
    std::string since;

    bool operator==(const TrayHealth&) const = default;
};

/// Reads the page's texts: `health` is "none", "rejected" or "unreachable";
/// `since` is a time of day that passes `time_text_fault` for "unreachable"
/// and empty for the others, so that nothing but a short plain text can
/// reach the title. Fails with a text naming the argument and the fault.
std::expected<TrayHealth, std::string> parse_tray_health(std::string_view health, std::string_view since);

}  // namespace quick_menu
