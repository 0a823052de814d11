/*
 * Tests a peer history from its bytes up: the record format, the store that compares answers and
 * appends to a file, the folding of old records into summaries, and the file's location. Most
 * tests turn peers into a JSON answer, pass it to record with an invented time, and then query
 * events or one peer's history. The store keeps state between calls, so a second HistoryStore on
 * the same file shows what really reached the disk. Time is only a number passed in, which lets a
 * month go by in one test.
 */
#include "history/history.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "history/history_location.hpp"
#include "support/temporary_directory.hpp"

namespace history {
namespace {

using nlohmann::json;
using test_support::permissions_of;
using test_support::read_bytes;
using test_support::TemporaryDirectory;
using test_support::write_bytes;

// Milliseconds since 1970. The moment is 16:26:40 UTC, so hours and days counted from it do not
// begin on a UTC hour or day.
constexpr std::int64_t t0 = 1'717'000'000'000;  // 2024-05-29
// Two answers this far apart count as continuous observation; the test of a gap leaves 570 s
// between answers and gets an unobserved stretch.
constexpr std::int64_t step = 30'000;

// One peer of an answer. The defaults make {"1", "a"} a connected peer without a last contact.
struct P {
    std::string id;
    std::string name;
    bool connected = true;
    std::optional<std::string> last_seen = std::nullopt;
};

std::string answer(const std::vector<P>& peers) {
    json list = json::array();
    for (const auto& p : peers) {
        json peer{{"id", p.id}, {"name", p.name}, {"connected", p.connected}};
        // The member is left out when there is no value, instead of being written as null.
        if (p.last_seen) peer["last_seen"] = *p.last_seen;
        list.push_back(std::move(peer));
    }
    return list.dump();
}

// Puts names and kinds into one string, such as "db-7 joined, ci-12 joined", so a table can state
// the expected events and their order together.
std::string listed(const std::vector<Event>& events) {
    std::string text;
    for (const auto& e : events) {
        if (!text.empty()) text += ", ";
        text += e.name + " " + std::string(kind_name(e.kind));
    }
    return text;
}

/// Records every visited record as a line of text.
class Transcript : public RecordVisitor {
public:
    void peer(std::uint32_t index, std::string_view id, std::string_view name) override {
        add("P " + std::to_string(index) + " " + std::string(id) + " " + std::string(name));
    }
    void event(std::int64_t at, std::uint32_t peer, EventKind kind) override {
        add("E " + std::to_string(at) + " " + std::to_string(peer) + " " + std::to_string(int(kind)));
    }
    void observed(std::int64_t from, std::int64_t to) override {
        add("O " + std::to_string(from) + " " + std::to_string(to));
    }
    void last_seen(std::uint32_t peer, std::int64_t since) override {
        add("L " + std::to_string(peer) + " " + std::to_string(since));
    }
    void summary(std::int64_t from, std::int64_t length, std::uint32_t peer, Summary s) override {
        // Hours and days arrive through the same call and differ only in length; D and S are the
        // letters the writer uses for them.
        add(std::string(length == day_ms ? "D " : "S ") + std::to_string(from) + " " + std::to_string(peer) + " " +
            std::to_string(s.share) + " " + std::to_string(s.disconnects));
    }
    void snapshot(std::int64_t at, const SnapshotEntry& e) override { add("C " + state(at, e)); }
    void fold_end(std::int64_t at, const SnapshotEntry& e) override { add("F " + state(at, e)); }
    // Marks the end of a frame, so an expected list also shows where the reader finished one.
    void frame_end(std::size_t) override { lines.push_back("|"); }
    std::vector<std::string> lines;

private:
    // For the snapshot entry used below, at time 7, this gives "7 0 1 1 -5": time, peer, state,
    // since_before, since.
    static std::string state(std::int64_t at, const SnapshotEntry& e) {
        return std::to_string(at) + " " + std::to_string(e.peer) + " " + std::to_string(int(e.state)) + " " +
               std::to_string(e.since_before) + " " + std::to_string(e.since);
    }
    void add(std::string line) { lines.push_back(std::move(line)); }
};

TEST(HistoryFormat, WhatIsWrittenReadsBackTheSame) {
    // The transcript shows the kinds as numbers: joined_offline is 1 and disconnected is 4. A
    // changed number would change the meaning of existing files.
    const std::pair<std::uint32_t, EventKind> events[] = {{0, EventKind::joined_offline}, {1, EventKind::disconnected}};
    // Peer 1 unobserved, peers past the array's end too.
    const Summary summaries[] = {{250, 255}, {not_observed, 0}, {0, 3}};
    // The negative time checks that signs survive the encoding.
    const SnapshotEntry snapshot{0, PeerState::offline, true, -5};
    struct Case {
        const char* name;
        std::function<void(FrameWriter&)> write;
        std::vector<std::string> lines;
    } cases[] = {
        {"peers and a rename",
         [](FrameWriter& w) {
             w.peer(0, "a", "alpha");
             w.peer(1, "b", "");
             w.peer(0, "a", "ålpha");
         },
         {"P 0 a alpha", "P 1 b ", "P 0 a ålpha", "|"}},
        {"events at one time",
         [&](FrameWriter& w) {
             w.peer(0, "a", "x");
             w.peer(1, "b", "y");
             w.events(t0, events);
         },
         {"P 0 a x", "P 1 b y", "E 1717000000000 0 1", "E 1717000000000 1 4", "|"}},
        {"observed, last seen, negative times",
         [](FrameWriter& w) {
             w.peer(0, "a", "x");
             w.observed(-10, 5);
             w.last_seen(0, 946684800000);
         },
         {"P 0 a x", "O -10 5", "L 0 946684800000", "|"}},
        {"hours and days at their limits",
         [&](FrameWriter& w) {
             // Four peers but three summaries. A summary's position is its peer's index, so peer 0
             // gets 250 and 255, peer 1 is skipped as unobserved, peer 2 gets 0 and 3, and peer 3
             // has no line.
             for (int i = 0; i < 4; ++i) w.peer(i, std::to_string(i), "");
             w.summaries('S', t0, summaries);
             w.summaries('D', -day_ms, std::span(summaries, 1));
             // An empty array gives the reader nothing to report, so no line is expected for it.
             w.summaries('S', t0, {});
         },
         {"P 0 0 ", "P 1 1 ", "P 2 2 ", "P 3 3 ", "S 1717000000000 0 250 255", "S 1717000000000 2 0 3",
          "D -86400000 0 250 255", "|"}},
        {"a snapshot and a fold end, also empty ones",
         [&](FrameWriter& w) {
             w.peer(0, "a", "x");
             // The letter picks the visitor call: C arrives as snapshot, F as fold_end. The two
             // empty ones at 8 and 10 leave no lines.
             w.snapshot('C', 7, std::span(&snapshot, 1));
             w.snapshot('C', 8, {});
             w.snapshot('F', 9, std::span(&snapshot, 1));
             w.snapshot('F', 10, {});
         },
         {"P 0 a x", "C 7 0 1 1 -5", "F 9 0 1 1 -5", "|"}},
    };
    for (const auto& c : cases) {
        FrameWriter writer;
        c.write(writer);
        // A file is a header followed by frames. The 42 in the header must come back as
        // history_since.
        const auto bytes = header(42) + writer.take_frame();
        Transcript transcript;
        const auto reading = read_history(bytes, transcript);
        EXPECT_EQ(reading.problem, "") << c.name;
        EXPECT_EQ(reading.history_since, 42) << c.name;
        // The reader has to account for the whole input; a smaller number would mean that it took
        // the end for a torn write.
        EXPECT_EQ(reading.valid_bytes, bytes.size()) << c.name;
        EXPECT_EQ(transcript.lines, c.lines) << c.name;
    }
}

TEST(HistoryFormat, ATornTailIsDroppedAndDamageElsewhereIsNot) {
    FrameWriter writer;
    writer.peer(0, "a", "x");
    writer.observed(1, 2);
    const auto first = header(no_time) + writer.take_frame();
    // The same writer goes on after take_frame. The second frame names no peers, as a frame
    // appended to a file would not need to.
    writer.observed(3, 4);
    const auto bytes = first + writer.take_frame();
    // Every cut inside the second frame leaves the first readable.
    for (std::size_t cut = first.size(); cut < bytes.size(); ++cut) {
        Transcript transcript;
        const auto reading = read_history(std::string_view(bytes).substr(0, cut), transcript);
        EXPECT_EQ(reading.problem, "") << cut;
        // valid_bytes stops at the end of the last whole frame, which tells a writer where it can
        // continue. With the cut at first.size() nothing is torn and the result is the same.
        EXPECT_EQ(reading.valid_bytes, first.size()) << cut;
        EXPECT_EQ(transcript.lines, (std::vector<std::string>{"P 0 a x", "O 1 2", "|"})) << cut;
    }
    // A flipped bit in a whole frame, a header or a record that names no peer is damage.
    struct Case {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"a flipped payload bit",
         [&] {
             auto b = bytes;
             // The last byte of the first frame. That frame is complete and another follows, so
             // the mismatch cannot be explained by a write that stopped early.
             b[first.size() - 1] ^= 1;
             return b;
         }()},
        {"a flipped header bit",
         [&] {
             auto b = bytes;
             b[9] ^= 1;
             return b;
         }()},
        {"another version",
         [&] {
             auto b = bytes;
             // Byte 6 holds the version. The header's checksum is left as it was here; the
             // older-format case further down computes it anew.
             b[6] = 9;
             return b;
         }()},
        {"not a history", "{\"peers\": []}" + std::string(40, ' ')},
        {"an event of no peer",
         [] {
             FrameWriter w;
             // The writer accepts index 3 although no peer was written, so it is the reader that
             // must check indexes.
             const std::pair<std::uint32_t, EventKind> e{3, EventKind::connected};
             w.events(1, std::span(&e, 1));
             return header(no_time) + w.take_frame();
         }()},
        {"a summary longer than the table",
         [] {
             FrameWriter w;
             w.peer(0, "a", "x");
             // Two summaries for a table of one peer. A shorter array is allowed, a longer one is
             // not.
             const Summary s[] = {{1, 0}, {1, 0}};
             w.summaries('S', 0, s);
             return header(no_time) + w.take_frame();
         }()},
        {"a share past its steps",
         [] {
             FrameWriter w;
             w.peer(0, "a", "x");
             // 250 is the highest share that reads back, as the format test shows; 251 is one too
             // many.
             const Summary s{251, 0};
             w.summaries('D', 0, std::span(&s, 1));
             return header(no_time) + w.take_frame();
         }()},
    };
    for (const auto& c : damaged) {
        Transcript transcript;
        EXPECT_NE(read_history(c.bytes, transcript).problem, "") << c.name;
    }
}

// Gives a test a store and a file path in a directory of its own. The order of the members
// matters: file is built from directory, so directory must come first. The folders state and app
// do not exist yet, which leaves it to the store to create them.
struct Fixture {
    TemporaryDirectory directory;
    std::filesystem::path file = directory.path() / "state" / "app" / "history.bin";
    HistoryStore store;

    Recorded record(std::int64_t at, const std::vector<P>& peers) {
        auto recorded = store.record(file, at, answer(peers));
        // A failure is noted and an empty result returned, so the caller goes on and its own
        // comparisons fail with their case names. Tests that need the error itself call
        // store.record directly.
        EXPECT_TRUE(recorded) << recorded.error();
        return recorded ? *recorded : Recorded{};
    }
};

TEST(HistoryComparison, TellsWhatChangedBetweenTwoAnswers) {
    // One answer and what it should cause. The events are compared as text in the order they are
    // reported, joins before removals in the second case.
    struct Step {
        std::int64_t at;
        std::vector<P> peers;
        std::string events;
        std::int64_t events_at = 0;  // 0: at
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"the first answer joins everyone",
         {{t0, {{"1", "db-7"}, {"2", "ci-12", false}}, "db-7 joined, ci-12 joined"}}},
        {"a join and a removal",
         {{t0, {{"1", "db-7"}, {"2", "ci-12"}}, "db-7 joined, ci-12 joined"},
          {t0 + step, {{"2", "ci-12"}, {"3", "new"}}, "new joined, db-7 removed"}}},
        {"a flap",
         {{t0, {{"1", "db-7"}}, "db-7 joined"},
          {t0 + step, {{"1", "db-7", false}}, "db-7 disconnected"},
          {t0 + 2 * step, {{"1", "db-7"}}, "db-7 connected"},
          {t0 + 3 * step, {{"1", "db-7"}}, ""}}},
        {"a renamed peer keeps its id and changes nothing else",
         {{t0, {{"1", "db-7"}}, "db-7 joined"},
          {t0 + step, {{"1", "db-8"}}, ""},
          {t0 + 2 * step, {{"1", "db-8", false}}, "db-8 disconnected"}}},
        {"of an id seen twice the first counts",
         {{t0, {{"1", "first"}, {"1", "second", false}}, "first joined"},
          {t0 + step, {{"1", "first", false}, {"1", "first", true}}, "first disconnected"}}},
        {"a removed peer that comes back joins again",
         {{t0, {{"1", "a"}}, "a joined"}, {t0 + step, {}, "a removed"}, {t0 + 2 * step, {{"1", "a"}}, "a joined"}}},
        {"an answer after a gap records at its own time",
         {{t0, {{"1", "a"}}, "a joined"}, {t0 + 3'600'000, {{"1", "a", false}}, "a disconnected"}}},
        {"a clock earlier than the last event takes that event's time",
         {{t0, {{"1", "a"}}, "a joined"}, {t0 - 600'000, {{"1", "a", false}}, "a disconnected", t0}}},
        {"peers without an id are left out", {{t0, {{"", "nameless"}, {"1", "a"}}, "a joined"}}},
    };
    for (const auto& c : cases) {
        // A new directory and store for each case, so the first step meets an empty history.
        Fixture fixture;
        for (const auto& s : c.steps) {
            const auto recorded = fixture.record(s.at, s.peers);
            EXPECT_EQ(listed(recorded.events), s.events) << c.name << " at " << s.at;
            // Events of one answer share one time. In the case with the clock set back, the answer
            // comes at t0 - 600'000 but its event carries t0, which keeps the recorded times from
            // going backwards.
            for (const auto& e : recorded.events) EXPECT_EQ(e.at, s.events_at ? s.events_at : s.at) << c.name;
        }
        // A second store reading the file compares the same way: nothing changed.
        HistoryStore again;
        // This store has nothing in memory and must rebuild the peers' states from the file.
        // Repeating the last answer then yields no events; a state that was not saved would show
        // up here as a join or a change.
        const auto recorded = again.record(fixture.file, c.steps.back().at + step, answer(c.steps.back().peers));
        ASSERT_TRUE(recorded) << c.name;
        EXPECT_EQ(listed(recorded->events), "") << c.name << " after a restart";
    }
}

TEST(HistoryComparison, AGapReadsAsUnobserved) {
    Fixture fixture;
    fixture.record(t0, {{"1", "a"}});
    fixture.record(t0 + step, {{"1", "a"}});
    // Ten minutes after t0, so 570 s after the last answer before the gap.
    const auto back = t0 + 10 * 60'000;
    fixture.record(back, {{"1", "a", false}});
    fixture.record(back + step, {{"1", "a", false}});
    const auto history = fixture.store.peer_history(fixture.file, "1", t0, back + step);
    ASSERT_TRUE(history) << history.error();
    const std::vector<Stretch> expected{{t0, t0 + step, StretchState::connected},
                                        {t0 + step, back, StretchState::unobserved},
                                        {back, back + step, StretchState::offline}};
    // The gap is neither connected nor offline, although the peer was connected before it and
    // offline after it.
    EXPECT_EQ(history->stretches, expected);
    EXPECT_EQ(history->disconnects, 1u);
    // 30 s connected and 30 s offline make 0.5. The 570 s in between are left out of both parts of
    // the fraction.
    EXPECT_DOUBLE_EQ(*history->connected_share, 0.5);
    EXPECT_EQ(history->state, StretchState::offline);
    // The change may have happened at some point in the gap, but it is dated to the answer that
    // first showed it.
    EXPECT_EQ(history->since, back);
    EXPECT_FALSE(history->since_before);
}

TEST(HistoryComparison, APeerOfflineWhenFirstSeenIsOfflineSinceItsLastContact) {
    // A last contact is used when it has an offset, is a real date, is not before 2000 and is not
    // later than the answer. Otherwise the state begins at the answer and is marked as older than
    // that.
    struct Case {
        const char* name;
        std::optional<std::string> last_seen;
        std::optional<std::int64_t> since;  // none: the first time seen, "before"
    } cases[] = {
        {"RFC 3339 in UTC", "2024-05-06T10:42:00Z", 1'714'992'120'000},
        {"with an offset and a fraction", "2024-05-06T12:42:00.250+02:00", 1'714'992'120'250},
        {"a west offset", "2024-05-06T05:42:00-05:00", 1'714'992'120'000},
        {"no offset", "2024-05-06T10:42:00", std::nullopt},
        {"before 2000", "1999-12-31T23:59:59Z", std::nullopt},
        {"the zero time", "0001-01-01T00:00:00Z", std::nullopt},
        {"later than the answer", "2030-01-01T00:00:00Z", std::nullopt},
        {"no date", "yesterday", std::nullopt},
        {"a day that is none", "2023-02-29T10:00:00Z", std::nullopt},
        {"none at all", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        Fixture fixture;
        // The peer is offline in its very first answer, so there is no earlier record that could
        // date the state. With 12:42:00.250+02:00 the result is 10:42:00.250 UTC, long before t0.
        fixture.record(t0, {{"1", "a", false, c.last_seen}});
        const auto history = fixture.store.peer_history(fixture.file, "1", t0 - 1000, t0 + 1000);
        ASSERT_TRUE(history) << c.name;
        EXPECT_EQ(history->state, StretchState::offline) << c.name;
        EXPECT_EQ(history->since, c.since.value_or(t0)) << c.name;
        // Exactly one of the two holds: a known time, or t0 together with the mark that the state
        // began earlier.
        EXPECT_EQ(history->since_before, !c.since) << c.name;
    }
}

TEST(HistoryComparison, ListsAtMostFiftyEventsAndCountsTheRest) {
    Fixture fixture;
    std::vector<P> peers;
    for (int i = 0; i < 120; ++i) peers.push_back({std::to_string(i), "p" + std::to_string(i)});
    // All 120 peers join at once: 50 are listed and 70 counted. The cap is on what record returns;
    // the random test below finds every event in the file.
    const auto recorded = fixture.record(t0, peers);
    EXPECT_EQ(recorded.events.size(), max_listed_events);
    EXPECT_EQ(recorded.more, 70u);
    EXPECT_EQ(recorded.events.front().name, "p0");
}

TEST(HistoryStore, AnAnswerThatChangesNothingWritesANoteAtMostOnceAMinute) {
    Fixture fixture;
    fixture.record(t0, {{"1", "a"}});
    // The file's size stands for whether something was written. It must not move at 20 and 40 s
    // and must grow at 60 s.
    const auto size = std::filesystem::file_size(fixture.file);
    fixture.record(t0 + 20'000, {{"1", "a"}});
    fixture.record(t0 + 40'000, {{"1", "a"}});
    EXPECT_EQ(std::filesystem::file_size(fixture.file), size);
    // The note kept in memory still counts as observed.
    auto history = fixture.store.peer_history(fixture.file, "1", t0, t0 + 40'000);
    ASSERT_TRUE(history);
    // The unwritten times are known to this store alone, so the query has to add them to what the
    // file holds. Without that the stretch would end at t0.
    EXPECT_EQ(history->stretches, (std::vector<Stretch>{{t0, t0 + 40'000, StretchState::connected}}));
    fixture.record(t0 + 60'000, {{"1", "a"}});
    EXPECT_GT(std::filesystem::file_size(fixture.file), size);
}

TEST(HistoryStore, TheFileIsTheUsersAloneAndGoesAtDeletion) {
    Fixture fixture;
    fixture.record(t0, {{"1", "a"}});
    // Readable and writable by the owner alone, and the folder the store created can be entered by
    // the owner alone.
    EXPECT_EQ(permissions_of(fixture.file), 0600u);
    EXPECT_EQ(permissions_of(fixture.file.parent_path()), 0700u);
    ASSERT_TRUE(fixture.store.remove(fixture.file));
    EXPECT_FALSE(std::filesystem::exists(fixture.file));
    EXPECT_TRUE(fixture.store.remove(fixture.file)) << "no file is no failure";
    // Removal must also clear the state in memory. If the store still remembered the peer, this
    // answer would report nothing.
    EXPECT_EQ(listed(fixture.record(t0 + step, {{"1", "a"}}).events), "a joined");
}

TEST(HistoryStore, EventsComeNewestFirstNarrowedByName) {
    Fixture fixture;
    fixture.record(t0, {{"1", "Db-7"}, {"2", "ci-12"}});
    fixture.record(t0 + step, {{"1", "Db-7", false}, {"2", "ci-12"}});
    fixture.record(t0 + 2 * step, {{"2", "ci-12"}});
    // before excludes its own time: t0 + step leaves the events of t0. The name filter ignores
    // case and matches part of a name, so "DB-" finds Db-7. A limit of 0 gives an empty page and
    // no error.
    struct Case {
        std::optional<std::int64_t> before;
        std::size_t limit;
        std::string name;
        std::string events;
    } cases[] = {
        {std::nullopt, 10, "", "Db-7 removed, Db-7 disconnected, Db-7 joined, ci-12 joined"},
        {std::nullopt, 2, "", "Db-7 removed, Db-7 disconnected"},
        {t0 + step, 10, "", "Db-7 joined, ci-12 joined"},
        {std::nullopt, 10, "DB-", "Db-7 removed, Db-7 disconnected, Db-7 joined"},
        {std::nullopt, 10, "nothing", ""},
        {std::nullopt, 0, "", ""},
    };
    for (const auto& c : cases) {
        const auto page = fixture.store.events(fixture.file, c.before, c.limit, c.name);
        ASSERT_TRUE(page);
        // Events of one time come in reverse of their recording; compare as sets per time.
        auto events = page->events;
        // Sorts ties by name and leaves the order of times as the first key. The case with a limit
        // of 2 is unambiguous, because the two newest events have different times.
        std::stable_sort(events.begin(), events.end(),
                         [](const Event& a, const Event& b) { return a.at != b.at ? a.at > b.at : a.name < b.name; });
        EXPECT_EQ(listed(events), c.events) << c.name << " " << c.limit;
        // Set once old records have been dropped, which has not happened here.
        EXPECT_FALSE(page->history_since);
    }
}

TEST(HistoryStore, RandomStreamsReadBackAsRecorded) {
    // A fixed seed makes a failing run repeat exactly.
    std::mt19937 random(44);
    for (int run = 0; run < 20; ++run) {
        Fixture fixture;
        // A simple model of the store: what the last answer said about each id. Expected events
        // are counted against it.
        std::map<std::string, bool> state;  // id → connected
        std::size_t recorded_events = 0;
        std::int64_t at = t0;
        for (int answer_index = 0; answer_index < 40; ++answer_index) {
            std::vector<P> peers;
            const int count = static_cast<int>(random() % 12);
            std::set<std::string> ids;
            for (int i = 0; i < count; ++i) {
                // Up to 11 draws from 15 ids, so repeated ids within one answer and peers that
                // leave and come back both occur.
                const auto id = std::to_string(random() % 15);
                // The name changes now and then. A rename must not add to the events, and the
                // model ignores names for that reason.
                peers.push_back({id, "n" + id + (random() % 5 == 0 ? "'" : ""), random() % 2 == 0});
                ids.insert(id);
            }
            // Mostly forwards, sometimes after a gap or with the clock set back.
            const auto move = random() % 10;
            // One draw in ten sets the clock back by 2 minutes and one jumps ahead by an hour; the
            // others advance 30 s.
            at += move == 0 ? -120'000 : move == 1 ? 3'600'000 : step;
            const auto recorded = fixture.record(at, peers);
            // Listed and merely counted events together, so the cap on the list cannot hide a
            // difference.
            recorded_events += recorded.events.size() + recorded.more;
            std::map<std::string, bool> next;
            // try_emplace keeps the first entry of an id, the same rule the store follows for
            // duplicates.
            for (const auto& p : peers) next.try_emplace(p.id, p.connected);
            std::size_t expected = 0;
            // A new id or a changed state is one event. The contains() check comes first, so
            // state[id] never inserts an entry.
            for (const auto& [id, connected] : next) expected += !state.contains(id) || state[id] != connected;
            // An id that the new answer lacks is one removal.
            for (const auto& [id, connected] : state) expected += !next.contains(id);
            EXPECT_EQ(recorded.events.size() + recorded.more, expected) << run << " " << answer_index;
            state = std::move(next);
        }
        HistoryStore reader;
        const auto page = reader.events(fixture.file, std::nullopt, max_event_page, "");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->events.size(), recorded_events) << run;
        // Starts at 1 to compare neighbours. Equal times are allowed, and clock steps backwards
        // must not break the order.
        for (std::size_t i = 1; i < page->events.size(); ++i)
            EXPECT_GE(page->events[i - 1].at, page->events[i].at) << run;
        for (const auto& [id, connected] : state) {
            // The window is the last millisecond; what matters is the state at its end.
            const auto history = reader.peer_history(fixture.file, id, at - 1, at);
            ASSERT_TRUE(history);
            EXPECT_EQ(history->state, connected ? StretchState::connected : StretchState::offline) << run << " " << id;
        }
    }
}

TEST(HistoryStore, AWriteCutShortLosesOnlyItsOwnRecords) {
    Fixture fixture;
    fixture.record(t0, {{"1", "a"}, {"2", "b"}});
    // The file after the first answer. The cuts below lie between this length and the longer one,
    // so they hit the second write only.
    const auto whole = read_bytes(fixture.file);
    fixture.record(t0 + step, {{"1", "a", false}, {"3", "c"}});
    const auto longer = read_bytes(fixture.file);
    // Every third length, to save time; the format test tries each one.
    for (std::size_t cut = whole.size(); cut < longer.size(); cut += 3) {
        write_bytes(fixture.file, longer.substr(0, cut));
        HistoryStore store;
        const auto recorded = store.record(fixture.file, t0 + 2 * step, answer({{"1", "a", false}, {"3", "c"}}));
        ASSERT_TRUE(recorded) << cut;
        // The cut lost the changes of the second answer, so the next answer finds them again and
        // reports them at its own time.
        EXPECT_EQ(listed(recorded->events), "a disconnected, c joined, b removed") << cut;
        HistoryStore reader;
        const auto page = reader.events(fixture.file, std::nullopt, 100, "");
        ASSERT_TRUE(page) << cut;
        // Two joins from the first answer and three events from the repeated one. Had the new
        // frame been put behind the torn bytes, a reader would not reach these three.
        EXPECT_EQ(page->events.size(), 5u) << cut;
    }
}

TEST(HistoryStore, OddFilesAreSetAsideAndTheHistoryStartsAnew) {
    // Things that may stand where the history should be. In each case the store must neither fail
    // nor hang, and must begin a new history with a join.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        bool kept_aside;  // a regular file is kept as .corrupt; anything else only goes
    } cases[] = {
        {"bytes that are no records",
         [](const auto& file) { write_bytes(file, "\xff\xfe not a history \x01\x02\x03 at all, nor UTF-8 \xc3"); },
         true},
        {"deeply nested JSON",
         [](const auto& file) { write_bytes(file, std::string(100'000, '[') + std::string(100'000, ']')); }, true},
        {"a history header over garbage",
         [](const auto& file) {
             // The explicit length of 13 keeps the zero bytes inside the literal; without it the
             // string would end at the first one.
             auto bytes = header(no_time) + std::string("\x05\x00\x00\x00\x00\x00\x00\x00zzzzz", 13);
             write_bytes(file, bytes);
         },
         true},
        {"a file of the older format",
         [](const auto& file) {
             auto bytes = header(no_time);
             bytes[6] = 1;
             // The checksum covers the header up to its own last four bytes and is stored with the
             // lowest byte first. Computing it anew leaves the version as the only thing that
             // differs.
             const auto crc = crc32(std::string_view(bytes).substr(0, header_bytes - 4));
             for (int i = 0; i < 4; ++i) bytes[header_bytes - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
             write_bytes(file, bytes);
         },
         true},
        {"1 GiB",
         [](const auto& file) {
             write_bytes(file, header(no_time));
             // The added range reads as zeros and on common file systems takes no space, so the
             // case is cheap to set up. A store that read or checked the whole file would need a
             // long time.
             std::filesystem::resize_file(file, std::uintmax_t{1} << 30);
         },
         true},
        {"a FIFO", [](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, false},
        {"a link to /dev/zero", [](const auto& file) { std::filesystem::create_symlink("/dev/zero", file); }, false},
        {"a link to a good history elsewhere",
         [](const auto& file) {
             // The target is a readable history, yet the link is still replaced by a regular file:
             // what counts is the entry at the path, not what it leads to.
             const auto elsewhere = file.parent_path() / "elsewhere.bin";
             write_bytes(elsewhere, header(no_time));
             std::filesystem::create_symlink(elsewhere, file);
         },
         false},
    };
    for (const auto& c : cases) {
        Fixture fixture;
        // The cases put their file in place before the store runs, so the folders it would create
        // must exist already.
        std::filesystem::create_directories(fixture.file.parent_path());
        c.make(fixture.file);
        const auto started = std::chrono::steady_clock::now();
        const auto recorded = fixture.store.record(fixture.file, t0, answer({{"1", "a"}}));
        // Opening a FIFO for reading waits for a writer, and /dev/zero never ends, so an ordinary
        // read of either would not come back.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.name;
        ASSERT_TRUE(recorded) << c.name << ": " << recorded.error();
        EXPECT_EQ(listed(recorded->events), "a joined") << c.name;
        struct stat status {};
        // lstat looks at the entry itself. With stat, a link left in place would pass as a regular
        // file.
        ASSERT_EQ(::lstat(fixture.file.c_str(), &status), 0) << c.name;
        EXPECT_TRUE(S_ISREG(status.st_mode)) << c.name;
        auto aside = fixture.file;
        aside += ".corrupt";
        // symlink_status does not follow links, so a link that had been moved aside would be
        // noticed as well.
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(aside)), c.kept_aside) << c.name;
        HistoryStore reader;
        EXPECT_TRUE(reader.events(fixture.file, std::nullopt, 10, "")) << c.name;
    }
}

TEST(HistoryStore, AKilledWriterLeavesAFileThatReads) {
    std::mt19937 random(9);
    for (int round = 0; round < 12; ++round) {
        TemporaryDirectory directory;
        const auto file = directory.path() / "history.bin";
        // A real process is needed, because SIGKILL has to interrupt the writer at an arbitrary
        // point without running its destructors.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            HistoryStore store;
            std::vector<P> peers;
            for (int i = 0; i < 400; ++i) peers.push_back({"id-" + std::to_string(i), "peer " + std::to_string(i)});
            // Has no end: the child leaves by the parent's signal or, if a record fails, with
            // status 3.
            for (std::int64_t n = 0;; ++n) {
                // Forty neighbours flip at each answer, and the block moves on by forty: 0 to 39,
                // then 40 to 79. Each write therefore has real changes to store.
                for (int i = 0; i < 40; ++i) peers[(n * 40 + i) % peers.size()].connected ^= true;
                if (n % 7 == 0) peers.push_back({"new-" + std::to_string(n), "new"});
                // _exit skips the test framework's and the parent's exit handlers, which the child
                // inherited through fork.
                if (!store.record(file, t0 + n * step, answer(peers))) ::_exit(3);
            }
        }
        ::usleep(20'000 + random() % 200'000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that exited with 3 was not signalled, so a failed record is told apart from the
        // intended kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
        HistoryStore store;
        const auto page = store.events(file, std::nullopt, 10, "");
        ASSERT_TRUE(page) << round << ": " << page.error();
        // An unfinished write is a torn tail. It must not be treated as damage, which would set
        // the whole history aside.
        EXPECT_FALSE(std::filesystem::exists(directory.path() / "history.bin.corrupt")) << round;
        // About 347 days after t0, later than the child can get in its 20 to 220 ms. The new
        // record must work even when everything before it is past the 30 days that are kept.
        const auto recorded = store.record(file, t0 + 1'000'000 * step, answer({{"id-0", "peer 0"}}));
        ASSERT_TRUE(recorded) << round << ": " << recorded.error();
        HistoryStore reader;
        EXPECT_TRUE(reader.events(file, std::nullopt, 10, "")) << round;
    }
}

/// `peers` peers of which `changing` flip at each answer, on a clock of its
/// own. The last peer never flips by itself.
struct Churn {
    explicit Churn(int peers) {
        // Ids count from 100000, so "a5f1c2d4-100001" in the tests below is the second peer, one
        // of those that flip.
        for (int i = 0; i < peers; ++i)
            list.push_back({"a5f1c2d4-" + std::to_string(100000 + i), "host-" + std::to_string(i) + ".example.net"});
    }

    /// Answers from the next time on for `duration`; returns the time of the last.
    std::int64_t run(Fixture& fixture, int changing, std::int64_t duration, std::int64_t interval = step) {
        // at belongs to the object, so a second run continues one interval after the first. The
        // end is included: 26 hours at 30 s are 3,121 answers.
        const auto end = at + duration;
        for (; at <= end; at += interval) {
            // The modulus leaves out the last peer and needs a list of at least two. A peer drawn
            // twice flips back, so changing is an upper bound.
            for (int i = 0; i < changing; ++i) list[random() % (list.size() - 1)].connected ^= true;
            const auto started = std::chrono::steady_clock::now();
            const auto recorded = fixture.store.record(fixture.file, at, answer(list));
            // The time includes building the JSON text, not the store's work alone.
            slowest = std::max(slowest, std::chrono::steady_clock::now() - started);
            if (!recorded) {
                ADD_FAILURE() << recorded.error();
                break;
            }
        }
        // After the loop at is one interval past the last answer. After a failure it is still at
        // the failed one, so this gives the last that succeeded.
        return at - interval;
    }

    std::vector<P> list;
    std::mt19937 random{7};
    std::int64_t at = t0;
    std::chrono::steady_clock::duration slowest{};
};

// For tests that need a single run. The Churn is gone afterwards, so its clock and peers cannot be
// continued.
std::int64_t run_days(Fixture& fixture, int peers, int changing, std::int64_t duration, std::int64_t interval = step) {
    return Churn(peers).run(fixture, changing, duration, interval);
}

/// Of `history`, the time observed within [from, to).
std::int64_t observed_in(const PeerHistory& history, std::int64_t from, std::int64_t to) {
    // Each stretch is clipped to the window: one from 0 to 10 in a window from 5 to 20 adds 5. One
    // outside would come out negative and adds 0 instead.
    std::int64_t observed = 0;
    for (const auto& s : history.stretches)
        if (s.state != StretchState::unobserved)
            observed += std::max<std::int64_t>(0, std::min(s.to, to) - std::max(s.from, from));
    return observed;
}

TEST(HistoryCompaction, ADayOfChangesFoldsAndStaysInItsBound) {
    Fixture fixture;
    // Two hours more than a day, so that the oldest events are due for folding.
    const auto last = run_days(fixture, 1000, 50, 26 * hour_ms);
    EXPECT_LE(std::filesystem::file_size(fixture.file), max_file_bytes);
    const auto day = fixture.store.peer_history(fixture.file, "a5f1c2d4-100001", last - day_ms, last);
    ASSERT_TRUE(day) << day.error();
    EXPECT_FALSE(day->history_since);
    ASSERT_TRUE(day->connected_share);
    // Random flips should leave a peer connected about half the time; the wide limits allow for
    // chance but rule out a share that was lost or counted twice.
    EXPECT_GT(*day->connected_share, 0.2);
    EXPECT_LT(*day->connected_share, 0.8);
    EXPECT_GT(day->disconnects, 0u);
    // The first hours are folded: their disconnects still count, their stretches still cover them.
    const auto first = fixture.store.peer_history(fixture.file, "a5f1c2d4-100001", t0, t0 + hour_ms);
    ASSERT_TRUE(first);
    EXPECT_GT(first->disconnects, 0u);
    std::int64_t observed = 0;
    for (const auto& s : first->stretches)
        if (s.state != StretchState::unobserved) observed += s.to - s.from;
    // At least 54 of the 60 minutes, since folding may blur the edges of what was observed.
    EXPECT_GT(observed, hour_ms * 9 / 10);
    // Only the last day is still events.
    const auto events = fixture.store.events(fixture.file, last - day_ms - hour_ms, max_event_page, "");
    ASSERT_TRUE(events);
    // The page ends at t0 + 1 h, so it covers the first hour. Changes to connected there must have
    // become summaries; joins of that time may still be listed.
    for (const auto& e : events->events) EXPECT_NE(e.kind, Kind::connected);
}

TEST(HistoryCompaction, ThirtyDaysAreKeptAndOlderAreDropped) {
    Fixture fixture;
    const auto last = run_days(fixture, 30, 3, 32 * day_ms, 10 * minute_ms);
    // Asks for 40 days although 32 were recorded, so the start of the answer shows what was
    // dropped.
    const auto history = fixture.store.peer_history(fixture.file, "a5f1c2d4-100003", last - 40 * day_ms, last);
    ASSERT_TRUE(history);
    ASSERT_TRUE(history->history_since);
    // A day of room on either side of 30 days, as the bound need not fall exactly on the moment of
    // the last answer.
    EXPECT_GE(*history->history_since, last - 31 * day_ms);
    EXPECT_LE(*history->history_since, last - 29 * day_ms);
    // Not observed before the bound; the peer's state carried across it.
    EXPECT_EQ(history->stretches.front().state, StretchState::unobserved);
    EXPECT_TRUE(history->state);
    const auto events = fixture.store.events(fixture.file, std::nullopt, max_event_page, "");
    ASSERT_TRUE(events);
    // Both queries must name the same start, or a display that combines them would contradict
    // itself.
    EXPECT_EQ(events->history_since, history->history_since);
}

TEST(HistoryCompaction, AtTheSizeBoundEventsFoldFirstAndThenTheOldestGo) {
    Fixture fixture;
    const auto last = run_days(fixture, 200, 20, 2 * day_ms);
    const auto bytes = read_bytes(fixture.file);
    Replay before;
    read_history(bytes, before);
    // The keys are views, so the bytes and the replay they point into must live as long as the
    // map.
    std::map<std::string_view, PeerState> states_before;
    for (const auto& p : before.peers) states_before[p.id] = p.state;
    struct Case {
        const char* name;
        // The bound is a parameter here, so the size rule can be tested on a file far below the
        // store's own limit.
        std::size_t target;
        bool drops;
    } cases[] = {
        // The events of the last day take most of it; folded, its two days fit.
        {"a third: the last hours stay events", bytes.size() / 3, false},
        {"less than the hours take: the oldest go", 25'000, true},
    };
    for (const auto& c : cases) {
        // Works on bytes in memory and leaves the input as it is, which lets both cases start from
        // the same history.
        const auto compacted = compact_history(bytes, last, c.target);
        ASSERT_TRUE(compacted) << c.name << ": " << compacted.error();
        EXPECT_LE(compacted->size(), c.target) << c.name;
        Replay after;
        const auto reading = read_history(*compacted, after);
        EXPECT_EQ(reading.problem, "") << c.name;
        // A start time in the header is the sign that records were dropped. Folding alone loses
        // detail but no time, so it must not set one.
        EXPECT_EQ(reading.history_since != no_time, c.drops) << c.name;
        if (c.drops) {
            EXPECT_GT(reading.history_since, t0) << c.name;
        }
        // The state at the end is the same.
        std::map<std::string_view, PeerState> states_after;
        for (const auto& p : after.peers) states_after[p.id] = p.state;
        // Compaction may shorten the past but must not alter the present: otherwise the next
        // answer would be compared with wrong states and report false events.
        EXPECT_EQ(states_before, states_after) << c.name;
        // Events are listed from where they were folded on.
        const auto page = query_events(*compacted, std::nullopt, max_event_page, "");
        ASSERT_TRUE(page) << c.name;
        ASSERT_TRUE(page->events_since) << c.name;
        // Age alone would keep events for raw_ms. A later start shows that the size bound folded
        // some of them early.
        EXPECT_GT(*page->events_since, last - raw_ms) << c.name;
        EXPECT_LE(*page->events_since, last) << c.name;
        for (const auto& e : page->events) {
            // Joins and removals are left out of this check, so a page may hold older ones.
            if (e.kind == Kind::connected || e.kind == Kind::disconnected) {
                EXPECT_GE(e.at, *page->events_since);
            }
        }
    }
}

/// What a file holds: its events, and the hours and days summarized.
struct Contents : RecordVisitor {
    void event(std::int64_t, std::uint32_t, EventKind) override { ++events; }
    // A file has one call per peer and period. The sets hold start times, so a thousand peers in
    // one hour count as one hour.
    void summary(std::int64_t from, std::int64_t length, std::uint32_t, Summary) override {
        (length == day_ms ? days : hours).insert(from);
    }
    std::size_t events = 0;
    std::set<std::int64_t> hours, days;
};

/// A week and a day of one peer: every day observed nearly whole, with both
/// states in it, and a peer that changed once days ago offline since then.
void expect_a_useful_week(Fixture& fixture, std::int64_t last, const std::string& steady, std::int64_t steady_since) {
    const auto week = fixture.store.peer_history(fixture.file, "a5f1c2d4-100001", last - 7 * day_ms, last);
    ASSERT_TRUE(week) << week.error();
    // Unset, because a week is well within the 30 days and the size bound must not have cost any
    // of it.
    EXPECT_FALSE(week->history_since);
    for (int day = 0; day < 7; ++day) {
        // Days are counted back from the last answer, not by the calendar: day 6 is the 24 hours
        // that end at last.
        const auto from = last - (7 - day) * day_ms;
        EXPECT_GT(observed_in(*week, from, from + day_ms), day_ms * 9 / 10) << "day " << day;
        bool connected = false, offline = false;
        for (const auto& s : week->stretches) {
            // Skips stretches that end before this day or begin after it; one that reaches into
            // the day from outside still counts.
            if (s.to <= from || s.from >= from + day_ms) continue;
            connected |= s.state == StretchState::connected;
            offline |= s.state == StretchState::offline;
        }
        EXPECT_TRUE(connected && offline) << "day " << day;
    }
    ASSERT_TRUE(week->connected_share);
    EXPECT_GT(*week->connected_share, 0.2);
    EXPECT_LT(*week->connected_share, 0.8);
    EXPECT_GT(week->disconnects, 7u);
    const auto held = fixture.store.peer_history(fixture.file, steady, last - day_ms, last);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->state, StretchState::offline);
    // The change is older than the detailed events, so its exact time must have been carried along
    // when they were folded.
    EXPECT_EQ(held->since, steady_since);
    EXPECT_FALSE(held->since_before);
}

// The normal shape for 30 days: 1,000 peers, 3 % flipping at each answer.
// The month before the last day answers every 2 minutes (observed all
// along): the summaries take two bytes a peer-hour at any churn.
TEST(HistoryCompaction, AMonthOfTheNormalShapeIsKeptWhole) {
    // 100 peers, 3 % flipping at each answer: a month is some 25,000 answers,
    // which a build with sanitizers must also get through in time.
    Fixture fixture;
    Churn churn(100);
    churn.run(fixture, 3, day_ms, 2 * minute_ms);
    // The last peer is never drawn, so this change by hand is its only one.
    churn.list.back().connected = false;
    // The time of the next answer, the first that will show the peer offline.
    const auto steady_since = churn.at;
    // With the day before and the day after this makes 31 days, one more than is kept.
    churn.run(fixture, 3, 29 * day_ms, 2 * minute_ms);
    const auto last = churn.run(fixture, 3, day_ms);
    EXPECT_LE(std::filesystem::file_size(fixture.file), max_file_bytes / 2);
    Contents contents;
    read_history(read_bytes(fixture.file), contents);
    // At least 22 days as day summaries and 6 days as hours; with the last day as events that
    // makes 29. Age thus moves records from events to hours to days.
    EXPECT_GE(contents.days.size(), 22u);
    EXPECT_GE(contents.hours.size(), 6u * 24);
    const auto month = fixture.store.peer_history(fixture.file, "a5f1c2d4-100001", last - 31 * day_ms, last);
    ASSERT_TRUE(month);
    // Dropped for its age alone.
    ASSERT_TRUE(month->history_since);
    EXPECT_GE(*month->history_since, last - 31 * day_ms);
    EXPECT_LE(*month->history_since, last - 29 * day_ms);
    // Folding twice, to hours and then to days, must not turn observed time into gaps.
    EXPECT_GT(observed_in(*month, last - 29 * day_ms, last), 29 * day_ms * 9 / 10);
    // All of the last day's events are still listed.
    const auto events = fixture.store.events(fixture.file, std::nullopt, max_event_page, "");
    ASSERT_TRUE(events);
    ASSERT_TRUE(events->events_since);
    // One hour of slack. A later start would mean that events were folded for the file's size and
    // not for their age.
    EXPECT_LE(*events->events_since, last - raw_ms + hour_ms);
    const auto held = fixture.store.peer_history(fixture.file, churn.list.back().id, last - day_ms, last);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->since, steady_since);
}

// The full shape: 20,000 peers, 5 % flipping at each answer. A week at one
// answer in 2 minutes (observed all along; the summaries cost the same at
// any churn), then a day and an hour at one answer in 30 s. Some 3 minutes; run with
// --gtest_also_run_disabled_tests --gtest_filter='*FullDay*'.
TEST(HistoryCompaction, DISABLED_FullDay) {
    Fixture fixture;
    Churn churn(20'000);
    const auto started = std::chrono::steady_clock::now();
    // A first hour with the last peer connected, so that its later disconnect is a change and not
    // its first known state.
    churn.run(fixture, 1000, hour_ms, 2 * minute_ms);
    churn.list.back().connected = false;
    const auto steady_since = churn.at;
    churn.run(fixture, 1000, 7 * day_ms, 2 * minute_ms);
    const auto week_size = std::filesystem::file_size(fixture.file);
    // Forgets the week's times; only the last 25 hours at the usual pace are to be measured.
    churn.slowest = {};
    const auto last = churn.run(fixture, 1000, 25 * hour_ms);
    const auto took = std::chrono::steady_clock::now() - started;
    // Built before the clock starts, so one_took covers the store's work alone, unlike slowest.
    const auto text = answer(churn.list);
    const auto one = std::chrono::steady_clock::now();
    ASSERT_TRUE(fixture.store.record(fixture.file, last + step, text));
    const auto one_took = std::chrono::steady_clock::now() - one;
    const auto ms = [](auto d) {
        // The cast matches the %lld in the format below; the clock's own count type may differ
        // between platforms.
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    Contents contents;
    read_history(read_bytes(fixture.file), contents);
    // A page of one event is enough, as only events_since is wanted.
    const auto events = fixture.store.events(fixture.file, std::nullopt, 1, "");
    ASSERT_TRUE(events);
    ASSERT_TRUE(events->events_since);
    // The measurements are printed and not asserted, since they depend on the machine; the checks
    // below cover size and content.
    std::printf(
        "file: %zu bytes (%zu after the week at 2 min), events: %zu, hours: %zu, days: %zu, "
        "events since: %lld h before the end, all: %lld ms, one record: %lld ms, slowest record of the last day "
        "(with its compaction): %lld ms\n",
        static_cast<std::size_t>(std::filesystem::file_size(fixture.file)), static_cast<std::size_t>(week_size),
        contents.events, contents.hours.size(), contents.days.size(),
        static_cast<long long>((last - *events->events_since) / hour_ms), ms(took), ms(one_took), ms(churn.slowest));
    EXPECT_LE(std::filesystem::file_size(fixture.file), max_file_bytes);
    expect_a_useful_week(fixture, last, churn.list.back().id, steady_since);
}

TEST(HistoryLocation, LivesInTheStateHomeNamedByAHash) {
    // Builds a lookup from a map, so the test does not depend on the variables of the process.
    // Names that are not in the map count as unset.
    const auto environment = [](std::map<std::string, std::string> variables) {
        return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
            auto found = variables.find(std::string(name));
            if (found == variables.end()) return std::nullopt;
            return found->second;
        };
    };
    const auto first = history_file(environment({{"XDG_STATE_HOME", "/x/state"}, {"HOME", "/home/u"}}), "app",
                                    "https://m.example", "");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parent_path(), "/x/state/app");
    // The server's name must not be readable from a directory listing.
    EXPECT_EQ(first->filename().string().find("m.example"), std::string::npos);
    // A relative XDG_STATE_HOME is ignored, as the XDG base directory rules ask, and the path
    // falls back to .local/state under HOME.
    const auto home =
        history_file(environment({{"XDG_STATE_HOME", "state"}, {"HOME", "/home/u"}}), "app", "https://m.example", "");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->parent_path(), "/home/u/.local/state/app");
    // The name depends on the server and the last argument, not on the folder, so the same history
    // is found wherever the state home lies.
    EXPECT_EQ(home->filename(), first->filename());
    const auto further = history_file(environment({{"HOME", "/home/u"}}), "app", "https://m.example", "acc-2");
    ASSERT_TRUE(further);
    // A different last argument gets a file of its own, so two histories for one server do not
    // mix.
    EXPECT_NE(further->filename(), first->filename());
    // A slash in the last argument is refused outright, not replaced or hashed away.
    EXPECT_FALSE(history_file(environment({{"HOME", "/home/u"}}), "app", "https://m.example", "bad/id"));
    // With neither variable set there is no place for the file, and the result is a failure, not a
    // path relative to the working directory.
    EXPECT_FALSE(history_file(environment({}), "app", "https://m.example", ""));
}

}  // namespace
}  // namespace history
