#pragma once
// What the page tells the tray about the account: the connected count, the
// favourites and the accounts to switch between, checked strictly, since the
// page is the only source and the texts end up in a menu that the whole
// desktop shows. No <expected> here, so the fuzzing build (clang, whose
// libstdc++ 12 <expected> is unavailable) can take the reader alone;
// tray_summary.hpp gives it the usual form.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quick_menu {

struct TrayFavorite {
    std::string name;
    /// The address its row's copy button copies; empty when the peer has none.
    std::string ip;
    bool connected = false;
};

struct TrayAccount {
    /// The page's id of the account: 1–64 of A-Za-z0-9_-.
    std::string id;
    std::string name;
    /// The account the page shows.
    bool active = false;
};

struct TraySummary {
    std::uint32_t connected = 0;
    std::uint32_t total = 0;
    /// In star order.
    std::vector<TrayFavorite> favorites;
    /// In the page's menu order; none while there is only one account.
    std::vector<TrayAccount> accounts = {};
    /// While the counts are old enough to say so: the time of the last
    /// successful refresh, as the page's locale writes it; empty otherwise.
    /// tray_summary.hpp reads it.
    std::string as_of = {};
};

inline constexpr std::size_t max_tray_favorites = 10;
/// The favourites' JSON text; ten entries with long names fit well within it.
inline constexpr std::size_t max_favorites_json_bytes = 32 * 1024;
inline constexpr std::size_t max_favorite_name_bytes = 1024;
inline constexpr std::size_t max_favorite_ip_bytes = 255;
inline constexpr std::size_t max_tray_accounts = 20;
/// The accounts' JSON text; twenty entries with long names, every byte escaped, fit within it.
inline constexpr std::size_t max_accounts_json_bytes = 64 * 1024;
inline constexpr std::size_t max_account_name_bytes = 1024;
inline constexpr std::size_t max_account_id_bytes = 64;

/// Either the summary or the text of the first fault.
struct TraySummaryReading {
    std::optional<TraySummary> summary;
    std::string error;
};

/// Reads the counts ("27", "40": decimal digits, no sign, no leading zero, at
/// most 9 digits, the first not above the second) and the favourites, a JSON
/// array of at most `max_tray_favorites` objects with exactly the members
/// "name" (a non-empty text), "ip" (a text, empty for none) and "connected"
/// (a boolean), and the accounts, a JSON array of at most `max_tray_accounts`
/// objects with exactly the members "id" (1–64 of A-Za-z0-9_-, each id once),
/// "name" (a non-empty text) and "active" (a boolean, true for one at most).
/// A name or an ip holding a code point that a label refuses
/// (`refused_in_label`: controls, line separators, direction controls) fails
/// too. Fails with a text naming the argument and the fault.
TraySummaryReading read_tray_summary(std::string_view connected, std::string_view total, std::string_view favorites,
                                     std::string_view accounts);

}  // namespace quick_menu
