/*
 * Checks the page's four texts and builds the tray summary from them, stopping at the first fault.
 * Counts are read first, then the favourites and the accounts, each list through a shared JSON
 * step that limits size, shape and number of entries before any entry is looked at. The helpers
 * write their result through a reference and return a fault text or nothing. On a fault the target
 * may be partly filled, so the partial summary is dropped and only the text is returned.
 */
#include "lib/quick_menu/tray_summary_reader.hpp"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "lib/quick_menu/menu_label.hpp"

namespace quick_menu {
namespace {

// Nine digits reach at most 999,999,999, which fits in 32 bits, so the sum in `read_count` cannot
// overflow.
constexpr std::size_t max_count_digits = 9;

/// Reads a count into `value`; the fault's text, or nullopt.
std::optional<std::string> read_count(std::string_view name, std::string_view text, std::uint32_t& value) {
    const std::string fault = "argument `" + std::string(name) + "` ";
    if (text.empty()) return fault + "is empty";
    if (text.size() > max_count_digits) return fault + "has more than 9 digits";
    if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return fault + "must hold decimal digits only";
    // "0" itself passes and "007" does not, so each count has a single spelling.
    if (text.size() > 1 && text.front() == '0') return fault + "has a leading zero";
    value = 0;
    // For "27" the value goes 0, 2, 27.
    for (char c : text) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    return std::nullopt;
}

/// "U+202E".
std::string code_point_name(char32_t c) {
    // Room for "U+", up to eight hex digits and the terminator.
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

/// Refuses what a menu line cannot show as it is: the page replaces it before sending.
std::optional<std::string> label_text_fault(std::string_view text, std::string_view what) {
    // Only the first refused code point is named. The search skips ill-formed UTF-8, which the
    // JSON parse has already refused by the time a text gets here.
    if (auto refused = first_refused_in_label(text))
        return "has " + code_point_name(*refused) + " in its " + std::string(what) +
               ", which would break or reorder the menu line";
    return std::nullopt;
}

/// Reads one favourite into `favorite`; the fault's text, or nullopt.
std::optional<std::string> read_favorite(const nlohmann::json& entry, std::size_t index, TrayFavorite& favorite) {
    // Messages count from 1: the entry at index 0 is "entry 1".
    const std::string fault = "argument `favorites`: entry " + std::to_string(index + 1) + " ";
    if (!entry.is_object()) return fault + "is not an object";
    // Unknown members are refused before the known ones are looked up, so a misspelt "conected" is
    // reported as unknown rather than as a missing "connected".
    for (const auto& [key, value] : entry.items()) {
        if (key != "name" && key != "ip" && key != "connected") return fault + "has an unknown member \"" + key + "\"";
    }
    const auto name = entry.find("name");
    const auto ip = entry.find("ip");
    const auto connected = entry.find("connected");
    // Presence is tested before the iterator is dereferenced, and the type before `get` below,
    // which throws on a mismatch.
    if (name == entry.end() || !name->is_string()) return fault + "needs a text \"name\"";
    if (ip == entry.end() || !ip->is_string()) return fault + "needs a text \"ip\"";
    if (connected == entry.end() || !connected->is_boolean()) return fault + "needs a boolean \"connected\"";

    favorite = TrayFavorite{name->get<std::string>(), ip->get<std::string>(), connected->get<bool>()};
    if (favorite.name.empty()) return fault + "has an empty name";
    // Limits count bytes of the decoded UTF-8 text, not characters: a name of 600 two-byte letters
    // is 1200 bytes and too long.
    if (favorite.name.size() > max_favorite_name_bytes) return fault + "has a name that is too long";
    // Unlike the name, the ip has no emptiness check: an empty one gives a disabled menu line.
    if (favorite.ip.size() > max_favorite_ip_bytes) return fault + "has an ip that is too long";
    if (auto label_fault = label_text_fault(favorite.name, "name")) return fault + *label_fault;
    if (auto label_fault = label_text_fault(favorite.ip, "ip")) return fault + *label_fault;
    return std::nullopt;
}

// Compares against plain ASCII ranges, so neither the locale nor a non-ASCII byte can let another
// character in.
bool is_account_id(std::string_view id) {
    return !id.empty() && id.size() <= max_account_id_bytes && std::ranges::all_of(id, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

/// Reads one account into `account`; the fault's text, or nullopt.
std::optional<std::string> read_account(const nlohmann::json& entry, std::size_t index, TrayAccount& account) {
    const std::string fault = "argument `accounts`: entry " + std::to_string(index + 1) + " ";
    if (!entry.is_object()) return fault + "is not an object";
    for (const auto& [key, value] : entry.items()) {
        if (key != "id" && key != "name" && key != "active") return fault + "has an unknown member \"" + key + "\"";
    }
    const auto id = entry.find("id");
    const auto name = entry.find("name");
    const auto active = entry.find("active");
    if (id == entry.end() || !id->is_string()) return fault + "needs a text \"id\"";
    if (name == entry.end() || !name->is_string()) return fault + "needs a text \"name\"";
    if (active == entry.end() || !active->is_boolean()) return fault + "needs a boolean \"active\"";

    // Filled before the checks below, so after a fault the caller must not use it.
    account = TrayAccount{id->get<std::string>(), name->get<std::string>(), active->get<bool>()};
    // The id goes into a menu item's id and back to the page: nothing but the page's own id syntax.
    if (!is_account_id(account.id)) return fault + "has an id that is not 1 to 64 of A-Z, a-z, 0-9, _ and -";
    if (account.name.empty()) return fault + "has an empty name";
    if (account.name.size() > max_account_name_bytes) return fault + "has a name that is too long";
    if (auto label_fault = label_text_fault(account.name, "name")) return fault + *label_fault;
    return std::nullopt;
}

/// Reads a JSON text holding an array of at most `max_entries`, no longer
/// than `max_bytes`, into `list`; the fault's text, or nullopt.
std::optional<std::string> read_list(std::string_view name, std::string_view text, std::size_t max_bytes,
                                     std::size_t max_entries, nlohmann::json& list) {
    const std::string argument = "argument `" + std::string(name) + "` ";
    // Tested before parsing, so an oversized text costs no parse.
    if (text.size() > max_bytes) return argument + "is longer than " + std::to_string(max_bytes) + " bytes";
    // No exceptions, no comments; invalid UTF-8 fails the parse.
    list = nlohmann::json::parse(text, nullptr, false);
    // With exceptions turned off, malformed JSON comes back as a discarded value instead of a
    // throw, so this must be tested before the value is used.
    if (list.is_discarded()) return argument + "is not JSON";
    if (!list.is_array()) return argument + "must be a JSON array";
    if (list.size() > max_entries) return argument + "holds more than " + std::to_string(max_entries) + " entries";
    return std::nullopt;
}

std::optional<std::string> read_favorites(std::string_view text, std::vector<TrayFavorite>& favorites) {
    nlohmann::json list;
    if (auto fault = read_list("favorites", text, max_favorites_json_bytes, max_tray_favorites, list)) return fault;
    for (std::size_t index = 0; index < list.size(); ++index) {
        TrayFavorite favorite;
        if (auto fault = read_favorite(list[index], index, favorite)) return fault;
        // An entry joins the list only after it has passed every check.
        favorites.push_back(std::move(favorite));
    }
    return std::nullopt;
}

std::optional<std::string> read_accounts(std::string_view text, std::vector<TrayAccount>& accounts) {
    nlohmann::json list;
    if (auto fault = read_list("accounts", text, max_accounts_json_bytes, max_tray_accounts, list)) return fault;
    std::set<std::string> ids;
    bool one_active = false;
    for (std::size_t index = 0; index < list.size(); ++index) {
        TrayAccount account;
        if (auto fault = read_account(list[index], index, account)) return fault;
        const std::string entry = "argument `accounts`: entry " + std::to_string(index + 1);
        // Each id names one menu item.
        if (!ids.insert(account.id).second) return entry + " repeats the id \"" + account.id + "\"";
        // `std::exchange` sets the flag and hands back its old value: the first active account
        // gets false and passes, the second gets true and fails. A list with no active account is
        // accepted.
        if (account.active && std::exchange(one_active, true))
            return entry + " is active too, and only one account can be";
        accounts.push_back(std::move(account));
    }
    return std::nullopt;
}

TraySummaryReading failed(std::string error) {
    return {std::nullopt, std::move(error)};
}

}  // namespace

TraySummaryReading read_tray_summary(std::string_view connected, std::string_view total, std::string_view favorites,
                                     std::string_view accounts) {
    TraySummary summary;
    if (auto fault = read_count("connected", connected, summary.connected)) return failed(*fault);
    if (auto fault = read_count("total", total, summary.total)) return failed(*fault);
    // Equal counts pass: "40" of "40" is accepted, "41" of "40" fails.
    if (summary.connected > summary.total) return failed("argument `connected` is greater than argument `total`");
    if (auto fault = read_favorites(favorites, summary.favorites)) return failed(*fault);
    if (auto fault = read_accounts(accounts, summary.accounts)) return failed(*fault);
    return {std::move(summary), {}};
}

}  // namespace quick_menu
