/*
 * Exercises SettingsStore and SettingsStoreRegistry on real files in a temporary directory that is
 * new for each test. A typical test seeds the file or leaves it out, opens a store, changes
 * members in memory and compares the exact bytes on disk after save(). Tests that open a store
 * with a delay of one hour do so to keep the automatic save out of the way, so only save() can
 * have written the file. AutomaticSaveTest leaves the delay at its default and watches for the
 * file to appear.
 */
#include "framework/settings/settings_store.hpp"

#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "support/temporary_directory.hpp"

namespace framework {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test_support::permissions_of;
using test_support::read_bytes;
using test_support::TemporaryDirectory;
using test_support::write_bytes;
using Clock = std::chrono::steady_clock;

class SettingsStoreTest : public ::testing::Test {
protected:
    // The fixture does not create the "app" folder, so a test that saves without write_file() also
    // relies on the save to create it.
    std::filesystem::path path() const { return m_directory.path() / "app" / "settings.json"; }
    std::filesystem::path corrupt_path() const { return m_directory.path() / "app" / "settings.json.corrupt"; }
    void write_file(const std::string& bytes) {
        std::filesystem::create_directories(path().parent_path());
        write_bytes(path(), bytes);
    }

    // Declared before the runtime and so destroyed after it: the folder still exists while
    // m_runtime shuts down.
    TemporaryDirectory m_directory;
    Runtime m_runtime{2};
};

TEST_F(SettingsStoreTest, GetSetAndEraseWorkOnTheContentsInMemory) {
    auto store = SettingsStore::open(path(), m_runtime, 1h);
    auto absent = store->get("favorites");
    EXPECT_EQ(absent.value, nullptr);
    EXPECT_FALSE(absent.present);

    store->set("favorites", json{"a", "b"});
    auto present = store->get("favorites");
    EXPECT_EQ(present.value, json({"a", "b"}));
    EXPECT_TRUE(present.present);

    // get() gives a null value for a missing member too, so only the present flag tells the two
    // cases apart.
    store->set("nothing", nullptr);
    EXPECT_TRUE(store->get("nothing").present) << "a null value is still a member";

    // erase() reports whether there was a member to remove, so the same call gives false the
    // second time.
    EXPECT_TRUE(store->erase("favorites"));
    EXPECT_FALSE(store->erase("favorites"));
    EXPECT_FALSE(store->get("favorites").present);
    EXPECT_FALSE(std::filesystem::exists(path())) << "nothing is written before a save";
}

TEST_F(SettingsStoreTest, MembersItDoesNotKnowSurviveEverySave) {
    write_file(R"({"window": {"width": 500, "dark": true}, "favorites": ["x"], "credentials": {"apiUrl": "u"}})");
    auto store = SettingsStore::open(path(), m_runtime, 1h);

    store->set("favorites", json{"x", "y"});
    ASSERT_TRUE(store->save().has_value());
    // Erased after a first save, to show that the next one drops this member and still writes
    // "window", which no call here touches.
    store->erase("credentials");
    ASSERT_TRUE(store->save().has_value());

    // nlohmann::json keeps object members sorted by key, so "favorites" comes before "window" and
    // "dark" before "width", although the seeded file has them the other way round.
    EXPECT_EQ(read_bytes(path()),
              "{\n"
              "  \"favorites\": [\n"
              "    \"x\",\n"
              "    \"y\"\n"
              "  ],\n"
              "  \"window\": {\n"
              "    \"dark\": true,\n"
              "    \"width\": 500\n"
              "  }\n"
              "}");
}

// One starting file for the test below. A row with kept set needs found set as well, because the
// kept copy is compared with *found.
struct UnusableFileCase {
    const char* name;
    std::optional<std::string> found;  // the file at the start; nullopt: none
    bool kept;                         // whether the first save keeps it as settings.json.corrupt
};

TEST_F(SettingsStoreTest, TheFirstSaveKeepsAFileThatHeldNoJsonObject) {
    // An array is valid JSON but cannot hold members, so it counts as unusable; an empty file does
    // too, unlike a file that is not there.
    const UnusableFileCase cases[] = {
        {"no file", std::nullopt, false},
        {"an object", R"({"a": 0})", false},
        {"not JSON", R"({"favorites": ["x")", true},
        {"an array", R"([{"favorites": ["x"]}])", true},
        {"an empty file", "", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Clears the kept copy of the previous row as well, which would otherwise fail the check
        // that a usable file leaves none.
        std::filesystem::remove_all(path().parent_path());
        if (row.found) {
            write_file(*row.found);
            // The mode is set explicitly so that the 0600 expected below must come from the save
            // and not from the file it started with.
            std::filesystem::permissions(path(), std::filesystem::perms(0644));
        }
        auto store = SettingsStore::open(path(), m_runtime, 1h);
        if (row.kept) {
            EXPECT_EQ(store->contents(), json::object()) << "loading still gives an empty store";
        }

        store->set("a", 1);
        ASSERT_TRUE(store->save().has_value());
        // By now the file holds a valid object. If the store still took it for unusable, this save
        // would replace the kept copy with the one holding "a": 1.
        store->set("a", 2);
        ASSERT_TRUE(store->save().has_value());

        EXPECT_EQ(read_bytes(path()), "{\n  \"a\": 2\n}");
        if (row.kept) {
            EXPECT_EQ(read_bytes(corrupt_path()), *row.found) << "kept once: the second save keeps nothing";
            EXPECT_EQ(permissions_of(corrupt_path()), 0600u);
        } else {
            EXPECT_FALSE(std::filesystem::exists(corrupt_path()));
        }
    }
}

TEST_F(SettingsStoreTest, AKeptFileReplacesAnOlderOne) {
    write_file("[]");
    write_bytes(corrupt_path(), "kept by an earlier run");
    auto store = SettingsStore::open(path(), m_runtime, 1h);
    // Nothing was changed since the open, yet an explicit save still sets the unusable file aside.
    ASSERT_TRUE(store->save().has_value());
    EXPECT_EQ(read_bytes(corrupt_path()), "[]");
}

TEST_F(SettingsStoreTest, ASaveThatCannotKeepTheFileFailsAndReplacesNothing) {
    write_file("not JSON");
    // A folder that is not empty cannot be replaced by a rename.
    std::filesystem::create_directories(corrupt_path() / "in the way");
    auto store = SettingsStore::open(path(), m_runtime, 1h);
    store->set("a", 1);

    // The old file has to be set aside before the new one takes its place. As the first step
    // fails, the original bytes must still be at path().
    const auto failed = store->save();
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().find("settings.json.corrupt"), std::string::npos) << failed.error();
    EXPECT_EQ(read_bytes(path()), "not JSON");

    // With the obstacle gone the same store succeeds: the failure made it forget neither the file
    // it has to keep nor the change to "a".
    std::filesystem::remove_all(corrupt_path());
    ASSERT_TRUE(store->save().has_value());
    EXPECT_EQ(read_bytes(corrupt_path()), "not JSON");
    EXPECT_EQ(read_bytes(path()), "{\n  \"a\": 1\n}");
}

TEST_F(SettingsStoreTest, ALinkToAnUnusableFileKeepsNothingAndLeavesItsTarget) {
    // The save replaces the link, so the file it points to is not lost.
    const auto target = m_directory.path() / "elsewhere.json";
    write_bytes(target, "[1]");
    std::filesystem::create_directories(path().parent_path());
    std::filesystem::create_symlink(target, path());
    auto store = SettingsStore::open(path(), m_runtime, 1h);

    ASSERT_TRUE(store->save().has_value());
    EXPECT_FALSE(std::filesystem::exists(corrupt_path()));
    EXPECT_EQ(read_bytes(target), "[1]");
    // A save that wrote through the link would have put "{}" into the target as well.
    EXPECT_EQ(read_bytes(path()), "{}");
}

TEST_F(SettingsStoreTest, AFailedSaveKeepsTheContentsForTheNextOne) {
    // A regular file where the store's directory belongs makes the save fail.
    write_bytes(path().parent_path(), "in the way");
    // The path cannot be read, as its parent is a regular file, but opening still yields a usable
    // store; only the save reports the problem.
    auto store = SettingsStore::open(path(), m_runtime, 1h);
    store->set("a", 1);

    const auto failed = store->save();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(store->contents(), json({{"a", 1}}));

    std::filesystem::remove(path().parent_path());
    // The file expected below holds both members, so the save must write the change from before
    // the failure together with this one.
    store->set("b", 2);
    ASSERT_TRUE(store->save().has_value());
    EXPECT_EQ(read_bytes(path()), "{\n  \"a\": 1,\n  \"b\": 2\n}");
}

TEST_F(SettingsStoreTest, RegistryOpensEachPathOnceAndReadsItOnlyThen) {
    write_file(R"({"a": 1})");
    SettingsStoreRegistry registry(m_runtime);

    const auto first = registry.open(path());
    // Changed between the two opens: a registry that read the file again would give 2 below.
    write_file(R"({"a": 2})");
    const auto again = registry.open(path());
    const auto other = registry.open(m_directory.path() / "other.json");

    EXPECT_EQ(first.handle, again.handle);
    EXPECT_EQ(first.store, again.store);
    EXPECT_EQ(again.store->get("a").value, 1) << "the file is read only at the first open";
    EXPECT_NE(other.handle, first.handle);
    EXPECT_NE(other.store, first.store);
    EXPECT_EQ(registry.find(first.handle), first.store);
    EXPECT_EQ(registry.find(0), nullptr);
    // Handles 0 and other.handle + 1 were not given out here, and an unknown handle yields null.
    EXPECT_EQ(registry.find(other.handle + 1), nullptr);
    // Three calls to open() leave two stores, listed in the order in which they were first opened.
    EXPECT_EQ(registry.stores(), (std::vector{first.store, other.store}));
}

// The automatic save, with the real delay of 100 ms. Only lower bounds on the
// write time are asserted: a loaded machine makes the write late, never early.
class AutomaticSaveTest : public SettingsStoreTest {
protected:
    /// The moment the file was first seen, polling until `deadline`.
    std::optional<Clock::time_point> wait_for_file(Clock::time_point deadline) const {
        // The time is taken after the file was seen, so it may lie a little after the write
        // itself. Callers must check for nullopt, which means the deadline passed.
        while (Clock::now() < deadline) {
            if (std::filesystem::exists(path())) return Clock::now();
            std::this_thread::sleep_for(1ms);
        }
        return std::nullopt;
    }
};

TEST_F(AutomaticSaveTest, WritesNoSoonerThanTheDelayAfterAChange) {
    auto store = SettingsStore::open(path(), m_runtime);
    // Taken before set(), so the measured span covers the whole delay even if set() itself is
    // slow.
    const auto changed = Clock::now();
    store->set("a", 1);

    const auto written = wait_for_file(changed + 5s);
    ASSERT_TRUE(written.has_value()) << "the change was never saved";
    EXPECT_GE(*written - changed, 100ms);
    EXPECT_EQ(read_bytes(path()), "{\n  \"a\": 1\n}");
}

TEST_F(AutomaticSaveTest, AFurtherChangeRestartsTheDelay) {
    // The second change must land before the first save is due; on a machine
    // too loaded for that, the attempt proves nothing and is repeated.
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        // A file left by an earlier attempt would end wait_for_file() at once.
        std::filesystem::remove_all(path().parent_path());
        auto store = SettingsStore::open(path(), m_runtime);

        const auto first_change = Clock::now();
        store->set("a", 1);
        // Leaves about 40 ms before the first save would be due at 100 ms.
        std::this_thread::sleep_until(first_change + 60ms);
        const auto second_change = Clock::now();
        store->set("a", 2);
        // Checked after set() has returned: only then is it certain that the second change came in
        // time.
        if (Clock::now() >= first_change + 100ms) {
            ASSERT_TRUE(store->save().has_value());  // flushes, so the next attempt starts clean
            continue;
        }

        const auto written = wait_for_file(second_change + 5s);
        ASSERT_TRUE(written.has_value()) << "the change was never saved";
        // With the changes at 0 and 60 ms, a delay that was not restarted would write at about 100
        // ms, only 40 ms after the second change.
        EXPECT_GE(*written - second_change, 100ms);
        EXPECT_EQ(read_bytes(path()), "{\n  \"a\": 2\n}") << "the first change's save must not have run";
        return;
    }
    GTEST_SKIP() << "the machine was too loaded to place a change 60 ms after another";
}

TEST_F(AutomaticSaveTest, AnExplicitSaveCancelsIt) {
    auto store = SettingsStore::open(path(), m_runtime);
    store->set("a", 1);
    ASSERT_TRUE(store->save().has_value());
    // Removed so that a late automatic save would show itself by creating the file again.
    std::filesystem::remove(path());

    // Four times the delay of 100 ms, counted from after the explicit save.
    std::this_thread::sleep_for(400ms);
    EXPECT_FALSE(std::filesystem::exists(path())) << "an automatic save ran after the explicit one";
}

}  // namespace
}  // namespace framework
