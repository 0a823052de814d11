// The page's summary for the tray: counts as decimal texts, favourites and
// accounts as strictly checked JSON texts.

#include <string>

#include <gtest/gtest.h>

#include "lib/quick_menu/tray_summary.hpp"

namespace {

using quick_menu::parse_tray_summary;

// The arguments are, in order, the connected count, the total, the favourites, the accounts and
// the as-of time. The second favourite lists its members in another order and has an empty ip, so
// the test shows that members are found by name, that the list keeps its order and that an empty
// ip is a valid value.
TEST(TraySummary, ReadsCountsAndFavouritesInOrder) {
    auto summary = parse_tray_summary(
        "27", "40",
        R"([{"name":"web-1","ip":"100.64.0.11","connected":true},{"connected":false,"ip":"","name":"db_2"}])", "[]",
        "");
    // The assertion has to come first: the lines below read through `summary`, which needs a
    // value. The streamed `error()` is evaluated only when the assertion fails, and so only when
    // there is an error to read.
    ASSERT_TRUE(summary.has_value()) << summary.error();
    EXPECT_EQ(summary->connected, 27u);
    EXPECT_EQ(summary->total, 40u);
    ASSERT_EQ(summary->favorites.size(), 2u);
    EXPECT_EQ(summary->favorites[0].name, "web-1");
    EXPECT_EQ(summary->favorites[0].ip, "100.64.0.11");
    EXPECT_TRUE(summary->favorites[0].connected);
    EXPECT_EQ(summary->favorites[1].name, "db_2");
    EXPECT_EQ(summary->favorites[1].ip, "");
    EXPECT_FALSE(summary->favorites[1].connected);
    EXPECT_TRUE(summary->accounts.empty());
}

// Builds a JSON list of `count` valid favourites named p0, p1 and so on, to probe the limit on
// entries. The comma goes before each entry but the first, so a count of 0 gives "[]" and a count
// of 2 gives two objects with one comma between them.
std::string favorites_of(int count) {
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
        if (i) list += ",";
        // A raw string ends at `)"`, so the first piece stops right after the p and the next one
        // begins with the quote that closes the name.
        list += R"({"name":"p)" + std::to_string(i) + R"(","ip":"","connected":false})";
    }
    return list + "]";
}

// Each row departs from an accepted call in one respect, so its rejection can be put down to that.
// Limits are tested on both sides: 999999999 passes and 1000000000 does not, ten favourites pass
// and eleven do not, a name of 1024 bytes passes and one of 1025 does not.
TEST(TraySummary, AcceptsTheEdgesAndRefusesWhatLiesBeyond) {
    struct Case {
        const char* name;
        std::string connected, total, favorites;
        std::string error;  // part of the rejection; empty: accepted
    };
    // A valid list of one entry. The row about the second entry cuts off the closing bracket and
    // appends an entry without an ip; the expected "entry 2" shows that entries are numbered from
    // 1.
    const std::string one = R"([{"name":"a","ip":"","connected":true}])";
    const Case cases[] = {
        // Counts.
        {"zero of zero", "0", "0", "[]", ""},
        {"nine digits", "999999999", "999999999", "[]", ""},
        {"ten digits", "1", "1000000000", "[]", "argument `total` has more than 9 digits"},
        {"empty count", "", "3", "[]", "argument `connected` is empty"},
        {"a sign", "+1", "3", "[]", "argument `connected` must hold decimal digits only"},
        {"negative", "-1", "3", "[]", "argument `connected` must hold decimal digits only"},
        {"white space", " 1", "3", "[]", "decimal digits only"},
        {"a fraction", "1.0", "3", "[]", "decimal digits only"},
        {"non-ASCII digits", "\xd9\xa1", "3", "[]", "decimal digits only"},
        {"leading zero", "01", "3", "[]", "argument `connected` has a leading zero"},
        {"more connected than peers", "4", "3", "[]", "argument `connected` is greater than argument `total`"},
        // The list.
        {"ten favourites", "0", "0", favorites_of(10), ""},
        {"eleven favourites", "0", "0", favorites_of(11), "holds more than 10 entries"},
        {"not JSON", "0", "0", "[", "argument `favorites` is not JSON"},
        {"an object, not a list", "0", "0", "{}", "must be a JSON array"},
        {"JSON with a trailing comment", "0", "0", "[] // x", "is not JSON"},
        {"invalid UTF-8 in a name", "0", "0", "[{\"name\":\"\xff\",\"ip\":\"\",\"connected\":true}]", "is not JSON"},
        {"too long before parsing", "0", "0", "[" + std::string(40000, ' ') + "]", "longer than 32768 bytes"},
        // Entries.
        {"a text entry", "0", "0", R"(["web-1"])", "entry 1 is not an object"},
        {"an unknown member", "0", "0", R"([{"name":"a","ip":"","connected":true,"id":"x"}])",
         "entry 1 has an unknown member \"id\""},
        {"no name", "0", "0", R"([{"ip":"","connected":true}])", "needs a text \"name\""},
        {"an empty name", "0", "0", R"([{"name":"","ip":"","connected":true}])", "has an empty name"},
        {"a numeric ip", "0", "0", R"([{"name":"a","ip":1,"connected":true}])", "needs a text \"ip\""},
        {"a null ip", "0", "0", R"([{"name":"a","ip":null,"connected":true}])", "needs a text \"ip\""},
        {"connected as text", "0", "0", R"([{"name":"a","ip":"","connected":"true"}])",
         "needs a boolean \"connected\""},
        {"a line break in a name", "0", "0", R"([{"name":"a\nb","ip":"","connected":true}])",
         "entry 1 has U+000A in its name, which would break or reorder the menu line"},
        {"a tab in an ip", "0", "0", R"([{"name":"a","ip":"1.2.3.4\t","connected":true}])", "has U+0009 in its ip"},
        {"a line separator in a name", "0", "0", R"([{"name":"a\u2028b","ip":"","connected":true}])",
         "has U+2028 in its name"},
        {"a paragraph separator as UTF-8", "0", "0", "[{\"name\":\"a\u2029b\",\"ip\":\"\",\"connected\":true}]",
         "has U+2029 in its name"},
        {"next line", "0", "0", R"([{"name":"a\u0085","ip":"","connected":true}])", "has U+0085 in its name"},
        {"another C1 control", "0", "0", R"([{"name":"a\u009f","ip":"","connected":true}])", "has U+009F in its name"},
        {"a right-to-left override at the end of a name", "0", "0",
         R"([{"name":"web-1\u202e","ip":"100.64.0.11","connected":true}])", "has U+202E in its name"},
        {"an embedding", "0", "0", R"([{"name":"\u202aweb","ip":"","connected":true}])", "has U+202A in its name"},
        {"an isolate", "0", "0", R"([{"name":"\u2066web","ip":"","connected":true}])", "has U+2066 in its name"},
        {"a pop directional isolate in an ip", "0", "0", R"([{"name":"a","ip":"100.64.0.11\u2069","connected":true}])",
         "has U+2069 in its ip"},
        {"a right-to-left name and mark, which the menu isolates", "0", "0",
         R"([{"name":"\u05e9\u05e8\u05ea\u200f","ip":"","connected":true}])", ""},
        {"a no-break space, just past the C1 controls", "0", "0", R"([{"name":"a\u00a0b","ip":"","connected":true}])",
         ""},
        {"the second entry is named", "0", "0", one.substr(0, one.size() - 1) + R"(,{"name":"b"}])",
         "entry 2 needs a text \"ip\""},
        {"a name of 1024 bytes", "0", "0", R"([{"name":")" + std::string(1024, 'n') + R"(","ip":"","connected":true}])",
         ""},
        {"a name of 1025 bytes", "0", "0", R"([{"name":")" + std::string(1025, 'n') + R"(","ip":"","connected":true}])",
         "name that is too long"},
    };
    for (const Case& row : cases) {
        // All rows fail at the same source lines, so the trace is what tells which row a failure
        // belongs to.
        SCOPED_TRACE(row.name);
        // The accounts and the as-of time are held at values that are accepted, so a rejection can
        // only come from the row's own three texts.
        auto summary = parse_tray_summary(row.connected, row.total, row.favorites, "[]", "");
        if (row.error.empty()) {
            EXPECT_TRUE(summary.has_value()) << summary.error();
        } else {
            // Fatal, because `error()` may be read only when there is no value. A failure here
            // ends the whole test, so the rows after it do not run.
            ASSERT_FALSE(summary.has_value());
            // A row holds only part of the message, so a search is used instead of equality. A
            // short part such as "decimal digits only" therefore does not check which argument the
            // message names; the rows that care spell it out.
            EXPECT_NE(summary.error().find(row.error), std::string::npos) << summary.error();
        }
    }
}

// As with the favourites, the second account gives its members in another order. Its id "a_B-9"
// has a lower-case letter, an upper-case one, a digit, an underscore and a hyphen, one of each
// kind that an id may hold.
TEST(TraySummary, ReadsTheAccountsInOrder) {
    auto summary = parse_tray_summary(
        "0", "0", "[]",
        R"([{"id":"1","name":"127.0.0.1","active":false},{"active":true,"name":"Work \u05e9","id":"a_B-9"}])", "");
    ASSERT_TRUE(summary.has_value()) << summary.error();
    ASSERT_EQ(summary->accounts.size(), 2u);
    EXPECT_EQ(summary->accounts[0].id, "1");
    EXPECT_EQ(summary->accounts[0].name, "127.0.0.1");
    EXPECT_FALSE(summary->accounts[0].active);
    EXPECT_EQ(summary->accounts[1].id, "a_B-9");
    EXPECT_EQ(summary->accounts[1].name, "Work \u05e9");
    EXPECT_TRUE(summary->accounts[1].active);
}

/// `count` accounts, the first active, each with `extra` as further members.
std::string accounts_of(int count, const std::string& extra = "") {
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
        if (i) list += ",";
        list +=
            R"({"id":"a)" + std::to_string(i) + R"(","name":"n","active":)" + (i == 0 ? "true" : "false") + extra + "}";
    }
    return list + "]";
}

// All three texts are inserted as raw JSON, so the caller supplies the quotes. That lets a row use
// the wrong type: `account("1", R"("a")")` gives `{"id":1,"name":"a","active":false}`, with a
// number for an id.
std::string account(const std::string& id, const std::string& name, const std::string& active = "false") {
    return R"({"id":)" + id + R"(,"name":)" + name + R"(,"active":)" + active + "}";
}

TEST(TraySummary, AcceptsTheAccountsEdgesAndRefusesWhatLiesBeyond) {
    struct Case {
        const char* name;
        std::string accounts;
        std::string error;  // part of the rejection; empty: accepted
    };
    // The active rows show that at most one account may be active, since a list with none is
    // accepted. The rows for two active accounts and for a repeated id each keep to the other
    // rule, so only one reason for refusal applies. The over-long text is again blank, 70002 bytes
    // against a limit of 65536, and would otherwise be a valid empty list.
    const Case cases[] = {
        // The list.
        {"none", "[]", ""},
        {"twenty", accounts_of(20), ""},
        {"twenty-one", accounts_of(21), "argument `accounts` holds more than 20 entries"},
        {"not JSON", "[{", "argument `accounts` is not JSON"},
        {"an object, not a list", R"({"id":"1"})", "argument `accounts` must be a JSON array"},
        {"too long before parsing", "[" + std::string(70000, ' ') + "]", "argument `accounts` is longer than 65536"},
        // The active one.
        {"none active", "[" + account(R"("1")", R"("a")") + "," + account(R"("2")", R"("b")") + "]", ""},
        {"two active", "[" + account(R"("1")", R"("a")", "true") + "," + account(R"("2")", R"("b")", "true") + "]",
         "argument `accounts`: entry 2 is active too, and only one account can be"},
        {"active as text", "[" + account(R"("1")", R"("a")", R"("true")") + "]", "entry 1 needs a boolean \"active\""},
        // Ids.
        {"an id of 64", "[" + account('"' + std::string(64, 'x') + '"', R"("a")") + "]", ""},
        {"an id of 65", "[" + account('"' + std::string(65, 'x') + '"', R"("a")") + "]",
         "entry 1 has an id that is not 1 to 64 of A-Z, a-z, 0-9, _ and -"},
        {"an empty id", "[" + account(R"("")", R"("a")") + "]", "entry 1 has an id that is not"},
        {"a quote in an id", "[" + account(R"("a\"b")", R"("a")") + "]", "entry 1 has an id that is not"},
        {"a colon in an id", "[" + account(R"("a:b")", R"("a")") + "]", "entry 1 has an id that is not"},
        {"a non-ASCII letter in an id", "[" + account(R"("\u00e9")", R"("a")") + "]", "entry 1 has an id that is not"},
        {"a numeric id", "[" + account("1", R"("a")") + "]", "entry 1 needs a text \"id\""},
        {"an id twice", "[" + account(R"("1")", R"("a")") + "," + account(R"("1")", R"("b")") + "]",
         "entry 2 repeats the id \"1\""},
        // Names.
        {"an empty name", "[" + account(R"("1")", R"("")") + "]", "entry 1 has an empty name"},
        {"a name of 1024 bytes", "[" + account(R"("1")", '"' + std::string(1024, 'n') + '"') + "]", ""},
        {"a name of 1025 bytes", "[" + account(R"("1")", '"' + std::string(1025, 'n') + '"') + "]",
         "entry 1 has a name that is too long"},
        {"a right-to-left override in a name", "[" + account(R"("1")", R"("Work\u202e")") + "]",
         "entry 1 has U+202E in its name, which would break or reorder the menu line"},
        {"a line break in a name", "[" + account(R"("1")", R"("a\nb")") + "]", "has U+000A in its name"},
        {"a pop directional isolate in a name", "[" + account(R"("1")", R"("a\u2069")") + "]",
         "has U+2069 in its name"},
        {"no name", R"([{"id":"1","active":true}])", "entry 1 needs a text \"name\""},
        // Members.
        {"an extra member", accounts_of(1, R"(,"url":"https://x")"), "entry 1 has an unknown member \"url\""},
        {"a text entry", R"(["1"])", "argument `accounts`: entry 1 is not an object"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The counts and the favourites stay at accepted values here, so that only the accounts
        // decide the outcome.
        auto summary = parse_tray_summary("0", "0", "[]", row.accounts, "");
        if (row.error.empty()) {
            EXPECT_TRUE(summary.has_value()) << summary.error();
        } else {
            ASSERT_FALSE(summary.has_value());
            EXPECT_NE(summary.error().find(row.error), std::string::npos) << summary.error();
        }
    }
}

TEST(TraySummary, TakesAnAsOfTimeThatPassesTheTimeCheck) {
    const struct {
        const char* as_of;
        bool read;
    } cases[] = {
        {"", true},
        {"8:56\u202fPM", true},
        {"20.56", true},
        {"8:56\u202ePM", false},
        {"10:42\n<b>x</b>", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.as_of);
        auto summary = parse_tray_summary("1", "2", "[]", "[]", row.as_of);
        // Fatal, since the branches below read the value or the error according to `row.read`, and
        // each may be read only in its own case.
        ASSERT_EQ(summary.has_value(), row.read);
        // An accepted time must come back unchanged. A refused one must give a message that names
        // the argument as `asOf`, the spelling with a capital O and not that of the C++ member.
        if (row.read)
            EXPECT_EQ(summary->as_of, row.as_of);
        else
            EXPECT_NE(summary.error().find("argument `asOf` "), std::string::npos) << summary.error();
    }
}

}  // namespace
