// Feeds arbitrary bytes to the tray summary's reader: the input split at its
// first three NUL bytes into the connected count, the total, the favourites
// and the accounts.
// Checks that a summary it takes holds what the menu relies on: counts in
// order, at most ten favourites and twenty accounts, one active at most,
// names and addresses no label refuses.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lib/quick_menu/menu_label.hpp"
#include "lib/quick_menu/tray_summary_reader.hpp"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const auto take = [&rest] {
        const auto end = rest.find('\0');
        const std::string_view part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return part;
    };
    const std::string_view connected = take();
    const std::string_view total = take();
    const std::string_view favorites = take();
    const auto reading = quick_menu::read_tray_summary(connected, total, favorites, rest);

    require(reading.summary.has_value() == reading.error.empty());
    if (!reading.summary) return 0;
    const auto& summary = *reading.summary;
    require(summary.connected <= summary.total);
    require(summary.favorites.size() <= quick_menu::max_tray_favorites);
    for (const auto& favorite : summary.favorites) {
        require(!favorite.name.empty() && favorite.name.size() <= quick_menu::max_favorite_name_bytes);
        require(!quick_menu::first_refused_in_label(favorite.name));
        require(!quick_menu::first_refused_in_label(favorite.ip));
    }
    require(summary.accounts.size() <= quick_menu::max_tray_accounts);
    std::size_t active = 0;
    for (const auto& account : summary.accounts) {
        require(!account.id.empty() && account.id.size() <= quick_menu::max_account_id_bytes);
        require(!quick_menu::first_refused_in_label(account.name));
        active += account.active ? 1 : 0;
    }
    require(active <= 1);
    return 0;
}
