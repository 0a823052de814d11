#include "lib/quick_menu/tray_summary.hpp"

#include <algorithm>
#include <cstdio>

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

}  // namespace

std::expected<TraySummary, std::string> parse_tray_summary(std::string_view connected, std::string_view total,
                                                           std::string_view favorites) {
    TraySummary summary;
    auto connected_count = parse_count("connected", connected);
    if (!connected_count) return std::unexpected(connected_count.error());
    auto total_count = parse_count("total", total);
    if (!total_count) return std::unexpected(total_count.error());
    if (*connected_count > *total_count)
        return std::unexpected("argument `connected` is greater than argument `total`");
    summary.connected = *connected_count;
    summary.total = *total_count;

    if (favorites.size() > max_favorites_json_bytes)
        return std::unexpected("argument `favorites` is longer than " + std::to_string(max_favorites_json_bytes) +
                               " bytes");
    // No exceptions, no comments; invalid UTF-8 fails the parse.
    const nlohmann::json list = nlohmann::json::parse(favorites, nullptr, false);
    if (list.is_discarded()) return std::unexpected("argument `favorites` is not JSON");
    if (!list.is_array()) return std::unexpected("argument `favorites` must be a JSON array");
    if (list.size() > max_tray_favorites)
        return std::unexpected("argument `favorites` holds more than " + std::to_string(max_tray_favorites) +
                               " entries");
    for (std::size_t index = 0; index < list.size(); ++index) {
        auto favorite = read_favorite(list[index], index);
        if (!favorite) return std::unexpected(favorite.error());
        summary.favorites.push_back(std::move(*favorite));
    }
    return summary;
}

}  // namespace quick_menu
