/*
 * Turns the account's summary into the tray's menu lines and title, and turns a clicked item's id
 * back into what it stands for. The ids are the link: `quick_menu_entries` writes them with a
 * prefix, and `favorite_ip_for` and `account_id_for` strip that prefix and look the rest up in a
 * summary. Nothing is stored here, so the caller supplies the summary both times.
 */
#include "lib/quick_menu/quick_menu_entries.hpp"

#include <algorithm>
#include <charconv>

#include "lib/quick_menu/menu_label.hpp"

namespace quick_menu {
namespace {

constexpr std::string_view favorite_prefix = "favorite-";
constexpr std::string_view account_prefix = "account:";

// The counts of a list that keeps failing to refresh say how old they are.
std::string connected_line(const TraySummary& summary) {
    std::string line = std::to_string(summary.connected) + " of " + std::to_string(summary.total) + " connected";
    if (!summary.as_of.empty()) line += " · as of " + summary.as_of;
    return line;
}

std::string favorite_label(const TrayFavorite& favorite) {
    // Name and address are isolated separately, so neither can reorder the dash or the other.
    return std::string(favorite.connected ? "●" : "○") + " " + menu_label(favorite.name) + " — " +
           (favorite.ip.empty() ? "no ip" : menu_label(favorite.ip));
}

}  // namespace

std::vector<QuickMenuEntry> quick_menu_entries(const std::optional<TraySummary>& summary, bool start_at_login) {
    using Kind = QuickMenuEntry::Kind;
    std::vector<QuickMenuEntry> entries;
    if (summary) {
        entries.push_back({.id = "connected", .label = connected_line(*summary), .enabled = false});
        // Favourites past `max_tray_favorites` get no line; `favorite_ip_for` applies the same
        // limit.
        const std::size_t shown = std::min(summary->favorites.size(), max_tray_favorites);
        for (std::size_t index = 0; index < shown; ++index) {
            const TrayFavorite& favorite = summary->favorites[index];
            // The id holds the position, not the address: "favorite-2" means `favorites[2]`. It
            // must be resolved against a summary with the same order, or the click yields another
            // favourite's address.
            entries.push_back({.id = std::string(favorite_prefix) + std::to_string(index),
                               .label = favorite_label(favorite),
                               .enabled = !favorite.ip.empty()});
        }
        for (const TrayAccount& account : summary->accounts) {
            entries.push_back({.id = std::string(account_prefix) + account.id,
                               .label = menu_label(account.name),
                               .kind = Kind::radio,
                               .checked = account.active});
        }
        entries.push_back({.id = "", .label = "", .kind = Kind::separator});
        entries.push_back({.id = std::string(start_at_login_id),
                           .label = "Start at login",
                           .kind = Kind::check,
                           .checked = start_at_login});
    }
    entries.push_back({.id = "show", .label = "Show"});
    entries.push_back({.id = "quit", .label = "Quit"});
    return entries;
}

std::string tray_title(std::string_view product_name, const std::optional<TraySummary>& summary,
                       const TrayHealth& health) {
    std::string title(product_name);
    // A failing account returns before the summary is looked at, so its title never carries the
    // counts.
    switch (health.kind) {
    case TrayHealth::Kind::rejected: return title + " — token rejected";
    case TrayHealth::Kind::unreachable: return title + " — server unreachable since " + health.since;
    case TrayHealth::Kind::none: break;
    }
    if (summary) title += " — " + connected_line(*summary);
    return title;
}

std::optional<std::string> favorite_ip_for(const TraySummary& summary, std::string_view item_id) {
    if (!item_id.starts_with(favorite_prefix)) return std::nullopt;
    const std::string_view digits = item_id.substr(favorite_prefix.size());
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // `from_chars` stops at the first character that is no digit, so "favorite-1x" parses as 1
    // with `end` before the "x" and is refused here. A number too large for `index` sets `error`.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    if (index >= summary.favorites.size() || index >= max_tray_favorites) return std::nullopt;
    const std::string& ip = summary.favorites[index].ip;
    if (ip.empty()) return std::nullopt;
    return ip;
}

std::optional<std::string> account_id_for(const TraySummary& summary, std::string_view item_id) {
    if (!item_id.starts_with(account_prefix)) return std::nullopt;
    const std::string_view id = item_id.substr(account_prefix.size());
    // Only an id the summary still lists is accepted, so an item left from an older menu cannot
    // name an account that has since gone.
    const auto listed = std::ranges::find(summary.accounts, id, &TrayAccount::id);
    if (listed == summary.accounts.end()) return std::nullopt;
    return listed->id;
}

}  // namespace quick_menu
