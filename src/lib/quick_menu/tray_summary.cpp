#include "lib/quick_menu/tray_summary.hpp"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "lib/quick_menu/menu_label.hpp"

namespace quick_menu {
namespace {

constexpr std::size_t max_count_digits = 9;

std::expected<std::uint32_t, std::string> parse_count(std::string_view name, std::string_view text) {
    const std::string fault = "argument `" + std::string(name) + "` ";
    if (text.empty()) return std::unexpected(fault + "is empty");
    if (text.size() > max_count_digits) return std::unexpected(fault + "has more than 9 digits");
    if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::unexpected(fault + "must hold decimal digits only");
    if (text.size() > 1 && text.front() == '0') return std::unexpected(fault + "has a leading zero");
    std::uint32_t value = 0;
    for (char c : text) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    return value;
}

/// "U+202E".
std::string code_point_name(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

/// Refuses what a menu line cannot show as it is: the page replaces it before sending.
std::expected<void, std::string> check_label_text(std::string_view text, std::string_view what) {
    if (auto refused = first_refused_in_label(text))
        return std::unexpected("has " + code_point_name(*refused) + " in its " + std::string(what) +
                               ", which would break or reorder the menu line");
    return {};
}

std::expected<TrayFavorite, std::string> read_favorite(const nlohmann::json& entry, std::size_t index) {
    const std::string fault = "argument `favorites`: entry " + std::to_string(index + 1) + " ";
    if (!entry.is_object()) return std::unexpected(fault + "is not an object");
    for (const auto& [key, value] : entry.items()) {
        if (key != "name" && key != "ip" && key != "connected")
            return std::unexpected(fault + "has an unknown member \"" + key + "\"");
    }
    const auto name = entry.find("name");
    const auto ip = entry.find("ip");
    const auto connected = entry.find("connected");
    if (name == entry.end() || !name->is_string()) return std::unexpected(fault + "needs a text \"name\"");
    if (ip == entry.end() || !ip->is_string()) return std::unexpected(fault + "needs a text \"ip\"");
    if (connected == entry.end() || !connected->is_boolean())
        return std::unexpected(fault + "needs a boolean \"connected\"");

    TrayFavorite favorite{name->get<std::string>(), ip->get<std::string>(), connected->get<bool>()};
    if (favorite.name.empty()) return std::unexpected(fault + "has an empty name");
    if (favorite.name.size() > max_favorite_name_bytes) return std::unexpected(fault + "has a name that is too long");
    if (favorite.ip.size() > max_favorite_ip_bytes) return std::unexpected(fault + "has an ip that is too long");
    if (auto checked = check_label_text(favorite.name, "name"); !checked)
        return std::unexpected(fault + checked.error());
    if (auto checked = check_label_text(favorite.ip, "ip"); !checked) return std::unexpected(fault + checked.error());
    return favorite;
}

bool is_account_id(std::string_view id) {
    return !id.empty() && id.size() <= max_account_id_bytes && std::ranges::all_of(id, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::expected<TrayAccount, std::string> read_account(const nlohmann::json& entry, std::size_t index) {
    const std::string fault = "argument `accounts`: entry " + std::to_string(index + 1) + " ";
    if (!entry.is_object()) return std::unexpected(fault + "is not an object");
    for (const auto& [key, value] : entry.items()) {
        if (key != "id" && key != "name" && key != "active")
            return std::unexpected(fault + "has an unknown member \"" + key + "\"");
    }
    const auto id = entry.find("id");
    const auto name = entry.find("name");
    const auto active = entry.find("active");
    if (id == entry.end() || !id->is_string()) return std::unexpected(fault + "needs a text \"id\"");
    if (name == entry.end() || !name->is_string()) return std::unexpected(fault + "needs a text \"name\"");
    if (active == entry.end() || !active->is_boolean()) return std::unexpected(fault + "needs a boolean \"active\"");

    TrayAccount account{id->get<std::string>(), name->get<std::string>(), active->get<bool>()};
    // The id goes into a menu item's id and back to the page: nothing but the page's own id syntax.
    if (!is_account_id(account.id))
        return std::unexpected(fault + "has an id that is not 1 to 64 of A-Z, a-z, 0-9, _ and -");
    if (account.name.empty()) return std::unexpected(fault + "has an empty name");
    if (account.name.size() > max_account_name_bytes) return std::unexpected(fault + "has a name that is too long");
    if (auto checked = check_label_text(account.name, "name"); !checked)
        return std::unexpected(fault + checked.error());
    return account;
}

/// A JSON text holding an array of at most `max_entries`, no longer than `max_bytes`.
std::expected<nlohmann::json, std::string> parse_list(std::string_view name, std::string_view text,
                                                      std::size_t max_bytes, std::size_t max_entries) {
    const std::string argument = "argument `" + std::string(name) + "` ";
    if (text.size() > max_bytes)
        return std::unexpected(argument + "is longer than " + std::to_string(max_bytes) + " bytes");
    // No exceptions, no comments; invalid UTF-8 fails the parse.
    nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    if (list.is_discarded()) return std::unexpected(argument + "is not JSON");
    if (!list.is_array()) return std::unexpected(argument + "must be a JSON array");
    if (list.size() > max_entries)
        return std::unexpected(argument + "holds more than " + std::to_string(max_entries) + " entries");
    return list;
}

std::expected<std::vector<TrayFavorite>, std::string> read_favorites(std::string_view text) {
    auto list = parse_list("favorites", text, max_favorites_json_bytes, max_tray_favorites);
    if (!list) return std::unexpected(list.error());
    std::vector<TrayFavorite> favorites;
    for (std::size_t index = 0; index < list->size(); ++index) {
        auto favorite = read_favorite((*list)[index], index);
        if (!favorite) return std::unexpected(favorite.error());
        favorites.push_back(std::move(*favorite));
    }
    return favorites;
}

std::expected<std::vector<TrayAccount>, std::string> read_accounts(std::string_view text) {
    auto list = parse_list("accounts", text, max_accounts_json_bytes, max_tray_accounts);
    if (!list) return std::unexpected(list.error());
    std::vector<TrayAccount> accounts;
    std::set<std::string> ids;
    bool one_active = false;
    for (std::size_t index = 0; index < list->size(); ++index) {
        auto account = read_account((*list)[index], index);
        if (!account) return std::unexpected(account.error());
        // Each id names one menu item.
        if (!ids.insert(account->id).second)
            return std::unexpected("argument `accounts`: entry " + std::to_string(index + 1) + " repeats the id \"" +
                                   account->id + "\"");
        if (account->active && std::exchange(one_active, true))
            return std::unexpected("argument `accounts`: entry " + std::to_string(index + 1) +
                                   " is active too, and only one account can be");
        accounts.push_back(std::move(*account));
    }
    return accounts;
}

}  // namespace

std::expected<TraySummary, std::string> parse_tray_summary(std::string_view connected, std::string_view total,
                                                           std::string_view favorites, std::string_view accounts) {
    TraySummary summary;
    auto connected_count = parse_count("connected", connected);
    if (!connected_count) return std::unexpected(connected_count.error());
    auto total_count = parse_count("total", total);
    if (!total_count) return std::unexpected(total_count.error());
    if (*connected_count > *total_count)
        return std::unexpected("argument `connected` is greater than argument `total`");
    summary.connected = *connected_count;
    summary.total = *total_count;

    auto favorite_list = read_favorites(favorites);
    if (!favorite_list) return std::unexpected(favorite_list.error());
    summary.favorites = std::move(*favorite_list);
    auto account_list = read_accounts(accounts);
    if (!account_list) return std::unexpected(account_list.error());
    summary.accounts = std::move(*account_list);
    return summary;
}

}  // namespace quick_menu
