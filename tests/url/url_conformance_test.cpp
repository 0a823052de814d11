// Runs every case of the web-platform-tests URL table (urltestdata.json).
#include "url/url.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// expected is the whole table entry, so the failure flag and the URL parts are read from it when
// the case is checked.
struct Case {
    std::string input;
    std::optional<std::string> base;
    nlohmann::json expected;
};

std::vector<Case> load_cases() {
    std::ifstream file{URL_TEST_DATA};
    // An unreadable table gives no cases; both tests assert that there are some, so this does not
    // pass as success.
    if (!file) {
        return {};
    }
    const auto table = nlohmann::json::parse(file);
    std::vector<Case> cases;
    for (const auto& entry : table) {
        if (entry.is_string()) {
            continue;  // a comment
        }
        Case row{entry.at("input").get<std::string>(), std::nullopt, entry};
        // A base that is absent and one that is null mean the same: the input is parsed on its
        // own.
        if (entry.contains("base") && !entry["base"].is_null()) {
            row.base = entry["base"].get<std::string>();
        }
        cases.push_back(std::move(row));
    }
    return cases;
}

// Copies text into a heap block of exactly its size, so that reading past the end is an
// out-of-bounds access that AddressSanitizer reports.
std::optional<url::Url> parse_exact(const std::string& text, const url::Url* base) {
    // There is no terminating zero. The block is freed on return as well, so the URL must not keep
    // views into its input.
    const auto block = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), block.get());
    return url::parse(std::string_view{block.get(), text.size()}, base);
}

std::string describe(const Case& row) {
    std::ostringstream out;
    // Written as JSON, so that quotes, tabs and line breaks in the input show as escapes.
    out << "input " << nlohmann::json(row.input).dump() << ", base "
        << (row.base ? nlohmann::json(*row.base).dump() : "null");
    return out.str();
}

// Returns the mismatches of one case, empty when it passes.
std::vector<std::string> check(const Case& row) {
    std::optional<url::Url> base;
    if (row.base) {
        base = parse_exact(*row.base, nullptr);
    }
    // A base that does not parse makes the case a failure.
    const auto parsed = row.base && !base ? std::nullopt : parse_exact(row.input, base ? &*base : nullptr);
    const bool expect_failure = row.expected.value("failure", false);
    // Four outcomes meet here: three return at once, and only a success that was also expected
    // goes on to compare the parts.
    if (expect_failure || !parsed) {
        if (expect_failure && parsed) {
            return {"expected failure, got " + parsed->href()};
        }
        if (!expect_failure) {
            return {"unexpected failure"};
        }
        return {};
    }
    const std::pair<const char*, std::string> actual[] = {
        {"href", parsed->href()},         {"protocol", parsed->protocol()}, {"username", parsed->username()},
        {"password", parsed->password()}, {"host", parsed->host()},         {"hostname", parsed->hostname()},
        {"port", parsed->port()},         {"pathname", parsed->pathname()}, {"search", parsed->search()},
        {"hash", parsed->hash()},
    };
    std::vector<std::string> mismatches;
    for (const auto& [name, value] : actual) {
        // at() throws on a missing key, so each entry that is expected to parse has to list all
        // ten parts. Other keys of the entry are not compared.
        const auto expected = row.expected.at(name).get<std::string>();
        if (value != expected) {
            mismatches.push_back(std::string{name} + ": expected " + nlohmann::json(expected).dump() + ", got " +
                                 nlohmann::json(value).dump());
        }
    }
    return mismatches;
}

TEST(UrlConformance, EveryCaseOfTheTableMatches) {
    const auto cases = load_cases();
    ASSERT_FALSE(cases.empty()) << "no cases: cannot read " << URL_TEST_DATA;
    std::size_t failed = 0;
    for (const auto& row : cases) {
        const auto mismatches = check(row);
        if (mismatches.empty()) {
            continue;
        }
        // Counts cases, not mismatches: a case with three wrong parts adds one and gives a single
        // failure, with three lines below its input.
        ++failed;
        std::string message = describe(row);
        for (const auto& mismatch : mismatches) {
            message += "\n  " + mismatch;
        }
        ADD_FAILURE() << message;
    }
    std::cout << "[ url-table ] " << cases.size() - failed << " of " << cases.size() << " cases pass\n";
}

// Serializing and parsing again changes nothing: the href of every URL in the table reads
// back as itself.
TEST(UrlConformance, HrefsOfTheTableReadBackUnchanged) {
    const auto cases = load_cases();
    ASSERT_FALSE(cases.empty()) << "no cases: cannot read " << URL_TEST_DATA;
    for (const auto& row : cases) {
        if (row.expected.value("failure", false)) {
            continue;
        }
        // The starting point is the table's own href, not the parser's output, so this test does
        // not depend on the first. An href is absolute and needs no base.
        const auto href = row.expected.at("href").get<std::string>();
        const auto reparsed = parse_exact(href, nullptr);
        // An href that does not parse ends the test, since there is nothing to compare; one that
        // differs lets the loop go on.
        ASSERT_TRUE(reparsed.has_value()) << describe(row) << "\n  href " << href << " does not parse";
        EXPECT_EQ(reparsed->href(), href) << describe(row);
    }
}

}  // namespace
