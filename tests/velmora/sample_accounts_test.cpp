// The demo account and the generated load-test accounts must stay readable
// peer lists, or the demos and benchmarks measure an error path.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include "mock-api/account_generator.hpp"
#include "mock-api/live_times.hpp"
#include "velmora/peer_list/peer_list_reader.hpp"

namespace velmora {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Reads in binary, so that the served text can be compared with the file byte by byte. A file that
// does not open fails the test, but the function still returns, with an empty text.
std::string demo_account() {
    std::ifstream in(VELMORA_DEMO_ACCOUNT, std::ios::binary);
    EXPECT_TRUE(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SampleAccounts, DemoAccountIsAValidPeerList) {
    const PeerListReading reading = read_peer_list(demo_account());
    ASSERT_FALSE(reading.error) << *reading.error;
    EXPECT_EQ(reading.peers.size(), 40u);
}

TEST(SampleAccounts, GeneratedAccountsHaveTheAskedShape) {
    const PeerListReading reading =
        read_peer_list(mock::generate_account_json({.peers = 500, .groups = 20, .groups_per_peer = 3}));
    ASSERT_FALSE(reading.error) << *reading.error;
    ASSERT_EQ(reading.peers.size(), 500u);
    for (const ApiPeer& peer : reading.peers) EXPECT_EQ(peer.groups.size(), 3u);
}

// ---- "last_seen" as of the moment of serving --------------------------------

const system_clock::time_point serving_moment = sys_days{2026y / December / 16} + 10h + 30min + 12s + 345ms;

// Reads a text such as 2026-12-16T10:30:12.345Z, 24 characters. A text of another form fails the
// test and returns the clock's epoch, which lies so far back that the age checks fail as well.
system_clock::time_point parse_api_time(const std::string& text) {
    int y = 0, h = 0, min = 0, s = 0, ms = 0;
    unsigned m = 0, d = 0;
    char zone = 0;
    // The widths given to sscanf are upper limits, so the length check is what refuses a shortened
    // field such as .34Z; eight conversions mean the text was read through to the zone.
    if (text.size() != 24 ||
        std::sscanf(text.c_str(), "%4d-%2u-%2uT%2d:%2d:%2d.%3d%c", &y, &m, &d, &h, &min, &s, &ms, &zone) != 8 ||
        zone != 'Z') {
        ADD_FAILURE() << "not a time as the management API writes it: " << text;
        return {};
    }
    return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s} + milliseconds{ms};
}

/// The text with every "last_seen" text emptied, for comparing all the rest.
std::string without_times(std::string json) {
    constexpr std::string_view key = "\"last_seen\"";
    for (auto at = json.find(key); at != std::string::npos; at = json.find(key, at + key.size())) {
        const auto open = json.find_first_not_of(" :", at + key.size());
        // A null has no text to empty and stays, so a null turned into a time would still show as
        // a difference.
        if (open == std::string::npos || json[open] != '"') continue;
        // Keeps both quotes and takes the next quote as the end, so the times must hold no escaped
        // quote.
        json.erase(open + 1, json.find('"', open + 1) - open - 1);
    }
    return json;
}

/// Checks the ages of a served list: connected peers a few minutes old, the
/// others between minutes and weeks, some under an hour and some over a week.
void expect_recent_times(const std::string& served) {
    // The list must have been served at serving_moment, since ages are counted from it. A failed
    // ASSERT leaves only this function; the calling test goes on.
    const PeerListReading reading = read_peer_list(served);
    ASSERT_FALSE(reading.error) << *reading.error;
    // The start values lie outside what the two checks at the end accept, so a list without a
    // single disconnected peer fails them instead of passing unexamined.
    system_clock::duration youngest_other = 1000 * 24h, oldest_other = 0s;
    for (const ApiPeer& peer : reading.peers) {
        ASSERT_TRUE(peer.last_seen.has_value()) << peer.name;
        const auto age = serving_moment - parse_api_time(std::string(*peer.last_seen));
        if (peer.connected) {
            // Times are counted back from the whole minute, so the 12.345 s of the served moment
            // add to the age seen here.
            EXPECT_GE(age, 1min) << peer.name << ": the page would say \"just now\"";
            EXPECT_LE(age, 5min) << peer.name;
        } else {
            EXPECT_GE(age, 1min) << peer.name;
            EXPECT_LE(age, 5 * 7 * 24h) << peer.name;
            youngest_other = std::min(youngest_other, age);
            oldest_other = std::max(oldest_other, age);
        }
    }
    EXPECT_LT(youngest_other, 1h);
    EXPECT_GT(oldest_other, 7 * 24h);
}

TEST(SampleAccounts, DemoAccountIsServedAsOfNowWithEverythingElseAsInTheFile) {
    const std::string file = demo_account();
    const std::string served = mock::age_last_seen(file).at(serving_moment);
    expect_recent_times(served);
    EXPECT_EQ(without_times(served), without_times(file));
}

TEST(SampleAccounts, GeneratedAccountsAreServedAsOfNowAndAreOtherwiseFixed) {
    const mock::AccountShape shape{.peers = 200, .groups = 8, .groups_per_peer = 2};
    const std::string served = mock::generate_account(shape).at(serving_moment);
    expect_recent_times(served);
    // Generated a second time from nothing but the shape, so a seed that varied between calls
    // would show.
    EXPECT_EQ(mock::generate_account(shape).at(serving_moment), served) << "the same shape at the same moment";
    const std::string later = mock::generate_account(shape).at(serving_moment + 3h);
    EXPECT_NE(later, served);
    EXPECT_EQ(without_times(later), without_times(served));
}

TEST(SampleAccounts, ServedTimesMoveInWholeMinutes) {
    const auto list = mock::generate_account({.peers = 20, .groups = 2, .groups_per_peer = 1});
    // Starts on a whole minute, 10:30:00.000: up to 10:30:59.999 the answer stays the same, and at
    // 10:31 it changes.
    const auto minute = floor<minutes>(serving_moment);
    EXPECT_EQ(list.at(minute), list.at(minute + 59s + 999ms));
    EXPECT_NE(list.at(minute), list.at(minute + 1min));
}

struct ServedFileCase {
    const char* name;
    const char* file;
    const char* served;  // "{T}" stands for the served time of a connected peer
};

// Texts that are not a list of peers, or not JSON at all, come back as they went in. Elsewhere
// only the text of a peer's own last_seen is replaced; nulls and nested ones stay.
TEST(SampleAccounts, OnlyThePeersLastSeenTextsOfAFileChange) {
    const ServedFileCase cases[] = {
        {"spaces and member order kept",
         R"([ {"last_seen" : "2024-05-09T13:03:52Z" ,"connected": true, "name": "a"} ])",
         R"([ {"last_seen" : "{T}" ,"connected": true, "name": "a"} ])"},
        {"escapes in the old text", R"([{"connected":true,"last_seen":"x\"y\\"}])",
         R"([{"connected":true,"last_seen":"{T}"}])"},
        {"a null last_seen stays", R"([{"connected":true,"last_seen":null}])",
         R"([{"connected":true,"last_seen":null}])"},
        {"nested last_seen texts stay", R"([{"connected":true,"groups":[{"last_seen":"g"}]}])",
         R"([{"connected":true,"groups":[{"last_seen":"g"}]}])"},
        {"not JSON", R"([{"last_seen":")", R"([{"last_seen":")"},
        {"an object, not a list", R"({"connected":true,"last_seen":"x"})", R"({"connected":true,"last_seen":"x"})"},
        {"a list of texts", R"(["last_seen"])", R"(["last_seen"])"},
        {"an empty list", "[]", "[]"},
    };
    // The peer in the first place, connected.
    const std::string first_connected_time =
        mock::api_time(floor<minutes>(serving_moment) - mock::last_seen_age(true, 0));
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::string expected = row.served;
        // Rows without the marker are compared as they stand. Where it occurs, the three
        // characters of {T} give way to the time of a connected peer at index 0, so a marker
        // belongs only in the first peer.
        if (const auto marker = expected.find("{T}"); marker != std::string::npos) {
            expected.replace(marker, 3, first_connected_time);
        }
        EXPECT_EQ(mock::age_last_seen(row.file).at(serving_moment), expected);
    }
}

}  // namespace
}  // namespace velmora
