// The quick menu's lines for a summary, the tray's title and which address a
// favourite's item copies.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/quick_menu/quick_menu_entries.hpp"

namespace {

using quick_menu::QuickMenuEntry;
using quick_menu::TrayFavorite;
using quick_menu::TraySummary;
using Kind = QuickMenuEntry::Kind;

/// What `menu_label` makes of a clean text: the text between U+2068 and U+2069.
std::string isolated(const std::string& text) {
    return "\u2068" + text + "\u2069";
}

// Flattens a menu into one list, so that a single comparison checks texts, order and number of
// lines. A separator becomes "---" whatever its own label holds.
std::vector<std::string> labels(const std::vector<QuickMenuEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) result.push_back(entry.kind == Kind::separator ? "---" : entry.label);
    return result;
}

// Both values of `start_at_login` must give the same two lines: without a summary there is no
// check item that could show the setting.
TEST(QuickMenu, WithoutASummaryItIsShowAndQuit) {
    for (bool start_at_login : {false, true}) {
        const auto entries = quick_menu::quick_menu_entries(std::nullopt, start_at_login);
        EXPECT_EQ(labels(entries), (std::vector<std::string>{"Show", "Quit"}));
        EXPECT_EQ(entries[0].id, "show");
        EXPECT_EQ(entries[1].id, "quit");
    }
}

// Fixes the order of the menu: the count, the favourites, a separator, the check item, Show and
// Quit. With four favourites the separator is entry 5 and the check item entry 6, the positions
// used below. The dot and the enabled state are independent: the dot follows the connection, the
// enabled state follows whether there is an address. So "db_primary__2" has a hollow dot but can
// be chosen, and "laptop" has a full dot but cannot.
TEST(QuickMenu, ListsTheCountTheFavouritesAndTheFixedItems) {
    const TraySummary summary{27,
                              40,
                              {{"web-1", "100.64.0.11", true},
                               {"db_primary__2", "100.64.0.12", false},
                               {"laptop", "", true},
                               {"&lt;b&gt;", "fd7a::1", false}}};
    const auto entries = quick_menu::quick_menu_entries(summary, true);
    // Names go through untouched but isolated: the tray shows labels literally.
    EXPECT_EQ(labels(entries), (std::vector<std::string>{
                                   "27 of 40 connected",
                                   "● " + isolated("web-1") + " — " + isolated("100.64.0.11"),
                                   "○ " + isolated("db_primary__2") + " — " + isolated("100.64.0.12"),
                                   "● " + isolated("laptop") + " — no ip",
                                   "○ " + isolated("&lt;b&gt;") + " — " + isolated("fd7a::1"),
                                   "---",
                                   "Start at login",
                                   "Show",
                                   "Quit",
                               }));
    // The count line only informs; choosing it would have nothing to do.
    EXPECT_FALSE(entries[0].enabled);
    EXPECT_TRUE(entries[1].enabled);
    EXPECT_TRUE(entries[2].enabled) << "a peer that is not connected can still be copied";
    EXPECT_FALSE(entries[3].enabled) << "no ip: nothing to copy";
    EXPECT_EQ(entries[6].kind, Kind::check);
    EXPECT_TRUE(entries[6].checked);
    EXPECT_EQ(entries[6].id, quick_menu::start_at_login_id);
    // The check mark follows the second argument alone: the same summary with false gives the same
    // item, unchecked.
    EXPECT_FALSE(quick_menu::quick_menu_entries(summary, false)[6].checked);
}

TEST(QuickMenu, NoFavouritesStillHaveTheCountAndTheCheckItem) {
    // A summary full of zeros is still an answer and differs from no summary at all, which would
    // leave only Show and Quit.
    const auto entries = quick_menu::quick_menu_entries(TraySummary{0, 0, {}}, false);
    EXPECT_EQ(labels(entries), (std::vector<std::string>{"0 of 0 connected", "---", "Start at login", "Show", "Quit"}));
}

TEST(QuickMenu, TheCountLineSaysHowOldItIsWhileTheSummaryHasAnAsOf) {
    TraySummary summary{27, 40, {{"web-1", "100.64.0.11", true}}};
    // The time goes into the label as it stands, with its narrow no-break space and without
    // isolates. It touches the count line alone; the favourite's line below stays as it is without
    // an `as_of`.
    summary.as_of = "8:56\u202fPM";
    const auto entries = quick_menu::quick_menu_entries(summary, false);
    EXPECT_EQ(entries[0].label, "27 of 40 connected · as of 8:56\u202fPM");
    EXPECT_FALSE(entries[0].enabled);
    EXPECT_EQ(entries[1].label, "● " + isolated("web-1") + " — " + isolated("100.64.0.11"));
}

// Twelve favourites go in and the first ten come out in their order, so the last one shown is
// "p9", at entry 10 behind the count line. All twelve share one address, so an id made from the
// address would repeat and fail the check below.
TEST(QuickMenu, ShowsAtMostTenFavouritesWithDistinctIds) {
    TraySummary summary{12, 12, {}};
    for (int i = 0; i < 12; ++i) summary.favorites.push_back({"p" + std::to_string(i), "10.0.0.1", true});
    const auto entries = quick_menu::quick_menu_entries(summary, false);
    // One count line, ten favourites, then the separator, the check item, Show and Quit: 15
    // entries.
    ASSERT_EQ(entries.size(), 1u + 10u + 4u);
    EXPECT_EQ(entries[10].label, "● " + isolated("p9") + " — " + isolated("10.0.0.1"));
    std::vector<std::string> ids;
    for (const auto& entry : entries) {
        if (entry.kind == Kind::separator) continue;
        // Compares each id with those already collected, so a repeated id is reported at its
        // second use and named in the message. Separators are left out, since they need no id of
        // their own.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), entry.id), 0) << entry.id;
        ids.push_back(entry.id);
    }
}

// Neither the page nor the summary's reader lets these through; the menu
// still keeps each favourite's line whole and its address after its name.
TEST(QuickMenu, AFavouritesNameCannotBreakOrReorderItsLine) {
    struct Case {
        const char* name;
        std::string favorite_name;
        std::string label;
    };
    // A character that could break the line, turn its direction or end the isolate early becomes
    // one space and is not dropped: "web-1" followed by U+202E gives "web-1 " inside the isolate.
    // The address has an isolate of its own, so a right-to-left name cannot pull it to the other
    // side.
    const Case cases[] = {
        {"a right-to-left override at the end", "web-1\u202e",
         "● " + isolated("web-1 ") + " — " + isolated("100.64.0.11")},
        {"a line separator", "web\u2028-1", "● " + isolated("web -1") + " — " + isolated("100.64.0.11")},
        {"an isolate closed early", "web\u2069-1", "● " + isolated("web -1") + " — " + isolated("100.64.0.11")},
        // Allowed, and kept inside the isolate with whatever direction it has.
        {"a right-to-left name", "\u05e9\u05e8\u05ea",
         "● " + isolated("\u05e9\u05e8\u05ea") + " — " + isolated("100.64.0.11")},
        {"a right-to-left mark at the end", "web-1\u200f",
         "● " + isolated("web-1\u200f") + " — " + isolated("100.64.0.11")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto entries =
            quick_menu::quick_menu_entries(TraySummary{1, 1, {{row.favorite_name, "100.64.0.11", true}}}, false);
        // The count, the favourite, the separator, the check item, Show and Quit. It also guards
        // the read of entry 1 that follows.
        ASSERT_EQ(entries.size(), 6u) << "one line for the favourite";
        EXPECT_EQ(entries[1].label, row.label);
    }
}

// Accounts come between the favourites and the separator, with names cleaned and isolated like
// those of favourites: "Work_" followed by U+202E becomes "Work_ ". Each id is "account:" followed
// by the account's own id, which need not be a number, as "x-3" shows.
TEST(QuickMenu, ListsTheAccountsAsRadioItemsAfterTheFavourites) {
    const TraySummary summary{1,
                              1,
                              {{"web-1", "100.64.0.11", true}},
                              {{"1", "127.0.0.1", false}, {"2", "Work_\u202e", true}, {"x-3", "\u05e9", false}}};
    const auto entries = quick_menu::quick_menu_entries(summary, false);
    EXPECT_EQ(labels(entries), (std::vector<std::string>{
                                   "1 of 1 connected",
                                   "● " + isolated("web-1") + " — " + isolated("100.64.0.11"),
                                   isolated("127.0.0.1"),
                                   isolated("Work_ "),
                                   isolated("\u05e9"),
                                   "---",
                                   "Start at login",
                                   "Show",
                                   "Quit",
                               }));
    struct Row {
        std::string id;
        bool checked;
    };
    const Row accounts[] = {{"account:1", false}, {"account:2", true}, {"account:x-3", false}};
    for (std::size_t index = 0; index < std::size(accounts); ++index) {
        SCOPED_TRACE(index);
        // The count line and one favourite come first, so the accounts start at entry 2; another
        // favourite in the summary would shift this.
        const QuickMenuEntry& entry = entries[2 + index];
        EXPECT_EQ(entry.kind, Kind::radio);
        EXPECT_EQ(entry.id, accounts[index].id);
        EXPECT_EQ(entry.checked, accounts[index].checked);
        EXPECT_TRUE(entry.enabled) << "the active account can be chosen again";
    }
}

TEST(QuickMenu, WithoutAccountsTheMenuHasNoRadioItems) {
    const auto entries = quick_menu::quick_menu_entries(TraySummary{1, 1, {{"web-1", "", true}}, {}}, true);
    // Counted by kind, since a radio item's label alone looks like other text. The list of labels
    // after it shows that an empty account list leaves no second separator behind.
    EXPECT_EQ(std::ranges::count(entries, Kind::radio, &QuickMenuEntry::kind), 0);
    EXPECT_EQ(labels(entries), (std::vector<std::string>{"1 of 1 connected", "● " + isolated("web-1") + " — no ip",
                                                         "---", "Start at login", "Show", "Quit"}));
}

// The way back from a chosen item to an account: the prefix is taken off and the rest must equal a
// listed id in full. With "1" and "22" listed, "account:2" finds nothing although "22" begins with
// it. The active account is found like the others, which fits its item staying enabled.
TEST(QuickMenu, AnAccountsItemSwitchesOnlyToAListedAccount) {
    const TraySummary summary{0, 0, {}, {{"1", "Home", true}, {"22", "Work", false}}};
    EXPECT_EQ(quick_menu::account_id_for(summary, "account:22"), "22");
    EXPECT_EQ(quick_menu::account_id_for(summary, "account:1"), "1");
    struct Case {
        const char* name;
        std::string id;
    };
    // Ids that must lead nowhere, including those of other items in the same menu, so one handler
    // can ask about whatever was chosen and get nullopt for what is not an account.
    const Case nothing[] = {
        {"an account not listed", "account:3"},
        {"a prefix of a listed id", "account:2"},
        {"no id", "account:"},
        {"no prefix", "22"},
        {"another item", "show"},
        {"a favourite", "favorite-0"},
    };
    for (const Case& row : nothing) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(quick_menu::account_id_for(summary, row.id), std::nullopt);
    }
    EXPECT_EQ(quick_menu::account_id_for(TraySummary{}, "account:1"), std::nullopt) << "no accounts listed";
}

// A failure takes precedence over the count and over its age, and a missing summary leaves the
// bare program name only while nothing fails. With 27 of 40 and an `as_of`, the unreachable title
// therefore shows just the time since which the server is gone.
TEST(QuickMenu, TheTitleCarriesTheCountOrWhatFails) {
    using Kind = quick_menu::TrayHealth::Kind;
    const quick_menu::TrayHealth well{};
    const quick_menu::TrayHealth rejected{Kind::rejected, ""};
    const quick_menu::TrayHealth unreachable{Kind::unreachable, "10:42"};
    const std::optional<TraySummary> summary = TraySummary{27, 40, {}};
    // Not const, unlike its neighbours, because the age is filled in by the next line.
    TraySummary old_summary{27, 40, {}};
    old_summary.as_of = "오후 8:56";
    const struct {
        const char* name;
        std::optional<TraySummary> summary;
        quick_menu::TrayHealth health;
        std::string title;
    } cases[] = {
        {"signed out or no answer yet", std::nullopt, well, "Velmora Clients"},
        {"an answer", summary, well, "Velmora Clients — 27 of 40 connected"},
        // The failure replaces the count of the last answer, which it no longer vouches for.
        {"rejected after an answer", summary, rejected, "Velmora Clients — token rejected"},
        {"rejected before any answer", std::nullopt, rejected, "Velmora Clients — token rejected"},
        {"unreachable", summary, unreachable, "Velmora Clients — server unreachable since 10:42"},
        {"unreachable, the counts old", old_summary, unreachable, "Velmora Clients — server unreachable since 10:42"},
        {"the counts old for another failure", old_summary, well, "Velmora Clients — 27 of 40 connected · as of 오후 8:56"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(quick_menu::tray_title("Velmora Clients", row.summary, row.health), row.title);
    }
}

// The time and the kind have to fit together: "unreachable" needs a time, while "none" and
// "rejected" must come with an empty one. The kind is compared with case, so "Rejected" is
// refused, and so is an empty kind. An accepted time is kept exactly as it came, in whatever form
// the locale gives it, so "20.56" stays "20.56".
TEST(TrayHealth, ReadsTheKindAndATimeOfDayInTheLocalesWriting) {
    using Kind = quick_menu::TrayHealth::Kind;
    const struct {
        const char* health;
        const char* since;
        std::optional<quick_menu::TrayHealth> read;  // none: refused
    } cases[] = {
        {"none", "", quick_menu::TrayHealth{}},
        {"rejected", "", quick_menu::TrayHealth{Kind::rejected, ""}},
        {"unreachable", "10:42", quick_menu::TrayHealth{Kind::unreachable, "10:42"}},
        {"unreachable", "00:00", quick_menu::TrayHealth{Kind::unreachable, "00:00"}},
        {"unreachable", "23:59", quick_menu::TrayHealth{Kind::unreachable, "23:59"}},
        {"unreachable", "8:56\u202fPM", quick_menu::TrayHealth{Kind::unreachable, "8:56\u202fPM"}},
        {"unreachable", "오후 8:56", quick_menu::TrayHealth{Kind::unreachable, "오후 8:56"}},
        {"unreachable", "20.56", quick_menu::TrayHealth{Kind::unreachable, "20.56"}},
        // What a time may not hold; time_text_test.cpp has the whole table.
        {"unreachable", "\u200e8:56", std::nullopt},
        {"unreachable", "8:56\u2069", std::nullopt},
        {"unreachable", "10:42 Velmora API error: 401", std::nullopt},
        {"unreachable", "", std::nullopt},
        {"unreachable", "10:42\n<b>x</b>", std::nullopt},
        {"rejected", "10:42", std::nullopt},
        {"none", "10:42", std::nullopt},
        {"Rejected", "", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& row : cases) {
        // The rows have no name column, so the two inputs together identify the failing one.
        SCOPED_TRACE(std::string(row.health) + " / " + row.since);
        auto read = quick_menu::parse_tray_health(row.health, row.since);
        if (row.read) {
            ASSERT_TRUE(read.has_value()) << read.error();
            EXPECT_EQ(*read, *row.read);
        } else {
            EXPECT_FALSE(read.has_value());
        }
    }
}

// The way back from a favourite's item to its address goes by the position in the summary, counted
// from zero: with three favourites "favorite-3" is already beyond the end. The middle favourite
// has no address, which shows that an address-less one still keeps its place and does not shift
// the one after it.
TEST(QuickMenu, AFavouritesItemCopiesItsOwnAddress) {
    const TraySummary summary{1, 3, {{"a", "100.64.0.1", true}, {"b", "", false}, {"c", "100.64.0.3", false}}};
    const auto entries = quick_menu::quick_menu_entries(summary, false);
    EXPECT_EQ(quick_menu::favorite_ip_for(summary, entries[1].id), "100.64.0.1");
    EXPECT_EQ(quick_menu::favorite_ip_for(summary, entries[3].id), "100.64.0.3");
    struct Case {
        const char* name;
        std::string id;
    };
    // The number after the prefix must be read to its end and stay in range: "favorite-0x" may not
    // pass as 0, and the 23 digits of the last row do not fit in 64 bits, so they must end in
    // nullopt and not wrap round to a listed favourite.
    const Case nothing[] = {
        {"a favourite without an address", entries[2].id},
        {"the count line", entries[0].id},
        {"Show", "show"},
        {"beyond the list", "favorite-3"},
        {"no number", "favorite-"},
        {"a number with a tail", "favorite-0x"},
        {"a negative number", "favorite--1"},
        {"a huge number", "favorite-99999999999999999999999"},
    };
    for (const Case& row : nothing) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(quick_menu::favorite_ip_for(summary, row.id), std::nullopt);
    }
}

}  // namespace
