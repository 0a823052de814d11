#include "lib/quick_menu/tray_summary_reader.hpp"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "lib/quick_menu/menu_label.hpp"

namespace quick_menu {
namespace {

constexpr std::size_t max_count_digits = 9;

/// Reads a count into `value`; the fault's text, or nullopt.
std::optional<std::string> read_count(std::string_view name, std::string_view text, std::uint32_t& value) {
    const std::string fault = "argument `" + std::string(name) + "` ";
    if (text.empty()) return fault + "is empty";
    if (text.size() > max_count_digits) return fault + "has more than 9 digits";
    if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return fault + "must hold decimal digits only";
    if (text.size() > 1 && text.front() == '0') return fault + "has a leading zero";
    value = 0;
    for (char c : text) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    return std::nullopt;
}

/// "U+202E".
std::string code_point_name(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

/// Refuses what a menu line cannot show as it is: the page replaces it before sending.
std::optional<std::string> label_text_fault(std::string_view text, std::string_view what) {
    if (auto refused = first_refused_in_label(text))
        return "has " + code_point_name(*refused) + " in its " + std::string(what) +
               ", which would break or reorder the menu line";
    return std::nullopt;
}

/// Reads one favourite into `favorite`; the fault's text, or nullopt.
std::optional<std::string> read_favorite(const nlohmann::json& entry, std::size_t index, TrayFavorite& favorite) {
    const std::string fault = "argument `favorites`: entry " + std::to_string(index + 1) + " ";
    if (!entry.is_object()) return fault + "is not an object";
    for (const auto& [key, value] : entry.items()) {
        if (key != "name" && key != "ip" && key != "connected") return fault + "has an unknown member \"" + key + "\"";
    }
    const auto name = entry.find("name");
    const auto ip = entry.find("ip");
    const auto connected = entry.find("connected");
    if (name == entry.end() || !name->is_string()) return fault + "needs a text \"name\"";
    if (ip == entry.end() || !ip->is_string()) return fault + "needs a text \"ip\"";
    if (connected == entry.end() || !connected->is_boolean()) return fault + "needs a boolean \"connected\"";

    favorite = TrayFavorite{name->get<std::string>(), ip->get<std::string>(), connected->get<bool>()};
    if (favorite.name.empty()) return fault + "has an empty name";
    if (favorite.name.size() > max_favorite_name_bytes) return fault + "has a name that is too long";
    if (favorite.ip.size() > max_favorite_ip_bytes) return fault + "has an ip that is too long";
    if (auto label_fault = label_text_fault(favorite.name, "name")) return fault + *label_fault;
    if (auto label_fault = label_text_fault(favorite.ip, "ip")) return fault + *label_fault;
    return std::nullopt;
}

TraySummaryReading failed(std::string error) {
    return {std::nullopt, std::move(error)};
}

}  // namespace

TraySummaryReading read_tray_summary(std::string_view connected, std::string_view total, std::string_view favorites) {
    TraySummary summary;
    if (auto fault = read_count("connected", connected, summary.connected)) return failed(*fault);
    if (auto fault = read_count("total", total, summary.total)) return failed(*fault);
    if (summary.connected > summary.total) return failed("argument `connected` is greater than argument `total`");

    if (favorites.size() > max_favorites_json_bytes)
        return failed("argument `favorites` is longer than " + std::to_string(max_favorites_json_bytes) + " bytes");
    // No exceptions, no comments; invalid UTF-8 fails the parse.
    const nlohmann::json list = nlohmann::json::parse(favorites, nullptr, false);
    if (list.is_discarded()) return failed("argument `favorites` is not JSON");
    if (!list.is_array()) return failed("argument `favorites` must be a JSON array");
    if (list.size() > max_tray_favorites)
        return failed("argument `favorites` holds more than " + std::to_string(max_tray_favorites) + " entries");
    for (std::size_t index = 0; index < list.size(); ++index) {
        TrayFavorite favorite;
        if (auto fault = read_favorite(list[index], index, favorite)) return failed(*fault);
        summary.favorites.push_back(std::move(favorite));
    }
    return {std::move(summary), {}};
}

}  // namespace quick_menu
