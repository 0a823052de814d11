#pragma once
// The tray's quick menu: what it lists for a summary of the account, and the
// tray's title.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/quick_menu/tray_health.hpp"
#include "lib/quick_menu/tray_summary.hpp"

namespace quick_menu {

struct QuickMenuEntry {
    enum class Kind { plain, check, radio, separator };
    std::string id;
    /// Literal text: underscores are not mnemonics.
    std::string label;
    bool enabled = true;
    Kind kind = Kind::plain;
    bool checked = false;
};

inline constexpr std::string_view start_at_login_id = "start-at-login";

/// Without a summary (signed out, or no answer yet): "Show", "Quit". With one:
/// the disabled line "27 of 40 connected" ("27 of 40 connected · as of
/// 10:42" while the summary has an `as_of`), a line per favourite ("● web-1 —
/// 100.64.0.11"; "○" when not connected; "no ip" and disabled without an
/// address), a radio item per account ("account:<id>", checked for the
/// active one), a separator, the check item "Start at login", "Show", "Quit".
/// A favourite's name and address and an account's name are isolated, as
/// `menu_label` makes them.
std::vector<QuickMenuEntry> quick_menu_entries(const std::optional<TraySummary>& summary, bool start_at_login);

/// "Velmora Clients — 27 of 40 connected" with a summary (its "as of" too),
/// the product name alone without. A failing account says why instead, summary or not:
/// "Velmora Clients — token rejected", "Velmora Clients — server unreachable
/// since 10:42". Only the product name, our own words and the page's checked
/// times: no server text.
std::string tray_title(std::string_view product_name, const std::optional<TraySummary>& summary,
                       const TrayHealth& health);

/// The address a favourite's item copies; none for another item or a favourite without one.
std::optional<std::string> favorite_ip_for(const TraySummary& summary, std::string_view item_id);

/// The account an account's item switches to: one the summary lists; none for another item.
std::optional<std::string> account_id_for(const TraySummary& summary, std::string_view item_id);

}  // namespace quick_menu
