/*
 * Checks a JSON settings store against real files in a temporary directory: its contents in
 * memory, the bytes, modes and inodes a save leaves on disk, and what becomes of a file the store
 * could not load. A typical test puts something at the settings path, opens a store there, changes
 * members, saves and reads the path back. Most tests open with a delay of 1h, so that a file seen
 * on disk comes from an explicit save; the AutomaticSaveTest cases use the default delay and
 * measure time instead. What stands at the path before open decides what the first save does, so
 * that order matters throughout.
 */
#include "framework/settings/settings_store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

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

// GoogleTest builds a new fixture object for each test, so no test sees the directory, runtime or
// files of another. Nothing is created under "app" beforehand: a test that saves without
// write_file also relies on the store to make that folder.
class SettingsStoreTest : public ::testing::Test {
protected:
    std::filesystem::path path() const { return m_directory.path() / "app" / "settings.json"; }
    std::filesystem::path corrupt_path() const { return m_directory.path() / "app" / "settings.json.corrupt"; }
    // Makes the "app" folder first, because a test starts without it. create_directories accepts a
    // folder that is already there, so a test may call this again to change the file behind an
    // open store.
    void write_file(const std::string& bytes) {
        std::filesystem::create_directories(path().parent_path());
        write_bytes(path(), bytes);
    }

    // Declared before m_runtime and so destroyed after it: the runtime the stores were opened with
    // is gone before the directory object goes.
    TemporaryDirectory m_directory;
    Runtime m_runtime{2};
};

TEST_F(SettingsStoreTest, GetSetAndEraseWorkOnTheContentsInMemory) {
    // The delay of 1h puts the automatic save far beyond the end of the test. With the default
    // delay, the check at the end that no file exists could fail on a slow run.
    auto store = SettingsStore::open(path(), m_runtime, 1h);
    auto absent = store->get("favorites");
    EXPECT_EQ(absent.value, nullptr);
    EXPECT_FALSE(absent.present);

    store->set("favorites", json{"a", "b"});
    auto present = store->get("favorites");
    EXPECT_EQ(present.value, json({"a", "b"}));
    EXPECT_TRUE(present.present);

    // The absent name above gave a null value too, so `present` is what tells a stored null from a
    // missing member.
    store->set("nothing", nullptr);
    EXPECT_TRUE(store->get("nothing").present) << "a null value is still a member";

    EXPECT_TRUE(store->erase("favorites"));
    // erase reports whether there was something to remove, so the second call on the same name
    // answers false.
    EXPECT_FALSE(store->erase("favorites"));
    EXPECT_FALSE(store->get("favorites").present);
    EXPECT_FALSE(std::filesystem::exists(path())) << "nothing is written before a save";
}

TEST_F(SettingsStoreTest, MembersItDoesNotKnowSurviveEverySave) {
    // "window" is not touched by the test, while "favorites" is changed and "credentials" erased.
    // The three together show that a save rewrites the whole object and not just the members that
    // were set.
    write_file(R"({"window": {"width": 500, "dark": true}, "favorites": ["x"], "credentials": {"apiUrl": "u"}})");
    auto store = SettingsStore::open(path(), m_runtime, 1h);

    store->set("favorites", json{"x", "y"});
    ASSERT_TRUE(store->save().has_value());
    store->erase("credentials");
    ASSERT_TRUE(store->save().has_value());

    // The exact bytes pin the format: two spaces of indent, no newline at the end, and names in
    // sorted order, since nlohmann::json keeps an object's members sorted by default. Hence "dark"
    // comes before "width" although the input had them the other way round.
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

struct UnusableFileCase {
    const char* name;
    // nullopt and "" are different cases with opposite results: with no file there is nothing to
    // keep, while an empty file is not JSON and is kept.
    std::optional<std::string> found;  // the file at the start; nullopt: none
    bool kept;                         // whether the first save keeps it as settings.json.corrupt
};

TEST_F(SettingsStoreTest, TheFirstSaveKeepsAFileThatHeldNoJsonObject) {
    const UnusableFileCase cases[] = {
        {"no file", std::nullopt, false},
        {"an object", R"({"a": 0})", false},
        {"not JSON", R"({"favorites": ["x")", true},
        {"an array", R"([{"favorites": ["x"]}])", true},
        {"an empty file", "", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Clears both the settings file and the kept file of the row before. A row that expects no
        // kept file would otherwise fail on one left by an earlier row.
        std::filesystem::remove_all(path().parent_path());
        if (row.found) {
            write_file(*row.found);
            // Starts from 0644 so that the 0600 expected of the kept file proves something: a
            // rename alone would carry 0644 over.
            std::filesystem::permissions(path(), std::filesystem::perms(0644));
        }
        auto store = SettingsStore::open(path(), m_runtime, 1h);
        if (row.kept) {
            EXPECT_EQ(store->contents(), json::object()) << "loading still gives an empty store";
        }

        // Two saves with different values show that the keeping happens once. Were it repeated,
        // the second save would move the first one's {"a": 1} over the original bytes in
        // settings.json.corrupt.
        store->set("a", 1);
        ASSERT_TRUE(store->save().has_value());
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
    // Nothing was set, yet the explicit save still moves the old file away and writes. "[]" is
    // valid JSON, but not an object, so it counts as unusable.
    ASSERT_TRUE(store->save().has_value());
    EXPECT_EQ(read_bytes(corrupt_path()), "[]");
}

TEST_F(SettingsStoreTest, ASaveThatCannotKeepTheFileFailsAndReplacesNothing) {
    write_file("not JSON");
    // A folder that is not empty cannot be replaced by a rename.
    std::filesystem::create_directories(corrupt_path() / "in the way");
    auto store = SettingsStore::open(path(), m_runtime, 1h);
    store->set("a", 1);

    const auto failed = store->save();
    ASSERT_FALSE(failed.has_value());
    // The message has to name the file that could not be made, since that is where the user finds
    // the obstacle.
    EXPECT_NE(failed.error().find("settings.json.corrupt"), std::string::npos) << failed.error();
    EXPECT_EQ(read_bytes(path()), "not JSON");

    // The same store saves again once the obstacle is gone. A failed save must therefore forget
    // neither the changes nor that the old file is still to be kept; otherwise this save would
    // overwrite "not JSON" with no copy left.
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
    // An empty object is written as "{}" with no line break inside. That the path reads "{}" while
    // the target still reads "[1]" shows that the path no longer leads to the target.
    EXPECT_EQ(read_bytes(path()), "{}");
}

// What the reader will not take, and a link it does take: what the store
// holds, the one line it tells, and what its first save leaves behind.
struct ShapeCase {
    const char* name;
    // Puts the shape at the settings path; false: it cannot be made here.
    std::function<bool()> make;
    json contents;       // what the store holds once opened
    std::string notice;  // "{path}" and "{target}" stand for the two paths; "" for none
    enum After {
        replaced,        // a regular file of the new contents stands at the path
        kept,            // ... and what stood there is now settings.json.corrupt
        written_through  // the link stays, and its target holds the new contents
    } after;
};

TEST_F(SettingsStoreTest, AFileTheReaderRefusesIsNotLostAndALinkToTheUsersFileIsWrittenThrough) {
    const auto dotfiles = m_directory.path() / "dotfiles";
    const auto target = dotfiles / "velmora.json";
    const std::string target_bytes = R"({"favorites": ["p1"]})";
    // It only has to differ from the user running the test. chown's group argument of -1 below
    // leaves the group as it is.
    constexpr uid_t another_user = 4242;
    const auto give_away = [](const std::filesystem::path& file) {
        return ::chown(file.c_str(), another_user, -1) == 0;
    };
    // Can return true without a check because this overload of create_symlink throws on failure.
    // The target need not exist.
    const auto link_to = [&](const std::filesystem::path& to) {
        std::filesystem::create_symlink(to, path());
        return true;
    };
    // One byte past the limit is enough to be refused. truncate extends the file with zero bytes,
    // so the test need not write megabytes itself. The brace in off_t{...} makes the compiler
    // reject a limit that does not fit.
    const auto huge = [](const std::filesystem::path& file) {
        write_bytes(file, "{}");
        return ::truncate(file.c_str(), off_t{max_settings_file_bytes} + 1) == 0;
    };
    // What a save through a link must leave in the target: the loaded "favorites" together with
    // the new "a", which sorts first. An "a" alone would mean that the user's file had been
    // replaced without being read.
    const std::string read_target = "{\n  \"a\": 1,\n  \"favorites\": [\n    \"p1\"\n  ]\n}";
    const std::string kept_tail = "; the next save keeps it as {path}.corrupt.";
    const std::string link_tail = "; the next save replaces the link and leaves {target} as it is.";

    // The rows only describe the shapes; `make` runs inside the loop, after the folders have been
    // rebuilt. That is why a row may grow, remove or give away `target` without harming the next
    // one.
    const ShapeCase cases[] = {
        {"a file over 16 MiB", [&] { return huge(path()); }, json::object(),
         "The settings file {path} was not read (it is over 16 MiB)" + kept_tail, ShapeCase::kept},
        {"another user's file",
         [&] {
             // Valid settings on purpose: the empty contents expected of this row can then come
             // only from the owner being refused, not from a parse failure.
             write_bytes(path(), target_bytes);
             return give_away(path());
         },
         json::object(), "The settings file {path} was not read (it belongs to another user)" + kept_tail,
         ShapeCase::kept},
        {"a FIFO", [&] { return ::mkfifo(path().c_str(), 0600) == 0; }, json::object(),
         "The settings file {path} was not read (it is not a regular file); the next save replaces it.",
         ShapeCase::replaced},
        {"a link to a file of the user's", [&] { return link_to(target); }, json{{"favorites", {"p1"}}}, "",
         ShapeCase::written_through},
        {"a link to a link to a file of the user's",
         [&] {
             // Two steps: settings.json leads to current.json, which leads to velmora.json. The
             // new contents are expected in velmora.json, so a save that replaced current.json,
             // the first step, would fail the row.
             std::filesystem::create_symlink(target, dotfiles / "current.json");
             return link_to(dotfiles / "current.json");
         },
         json{{"favorites", {"p1"}}}, "", ShapeCase::written_through},
        {"a link to /dev/zero", [&] { return link_to("/dev/zero"); }, json::object(),
         "The settings file {path} was not read (it is a link to {target}, which is not a regular file of yours)" +
             link_tail,
         ShapeCase::replaced},
        {"a link to nothing",
         [&] {
             std::filesystem::remove(target);
             return link_to(target);
         },
         json::object(),
         "The settings file {path} was not read (it is a link to {target}, which does not exist)" + link_tail,
         ShapeCase::replaced},
        {"a link to another user's file", [&] { return give_away(target) && link_to(target); }, json::object(),
         "The settings file {path} was not read (it is a link to {target}, which is not a regular file of yours)" +
             link_tail,
         ShapeCase::replaced},
        {"a link to a file of the user's over 16 MiB", [&] { return huge(target) && link_to(target); }, json::object(),
         "The settings file {path} was not read (it is a link to {target}, which is over 16 MiB)" + link_tail,
         ShapeCase::replaced},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(path().parent_path());
        std::filesystem::remove_all(dotfiles);
        std::filesystem::create_directories(path().parent_path());
        std::filesystem::create_directories(dotfiles);
        // Sets the mode explicitly because the umask decides what create_directories gives. The
        // later check for 0755 needs a known start.
        std::filesystem::permissions(dotfiles, std::filesystem::perms(0755));
        write_bytes(target, target_bytes);
        // Without root, chown to another user fails, and that row is passed over in silence while
        // the others still run. As root the same failure is reported, with errno still that of the
        // failed call.
        if (!row.make()) {
            // Giving a file away takes root; the tests run as root.
            if (::geteuid() == 0) ADD_FAILURE() << "could not make the shape: " << std::strerror(errno);
            continue;
        }
        std::error_code ignored;
        // Fails with an empty path when the shape is not a link, which does no harm: the notices
        // of those rows have no "{target}". For a link to a link it gives the first step alone,
        // and that row expects no notice.
        const auto link_target = std::filesystem::read_symlink(path(), ignored);
        struct stat before {};
        // lstat describes the entry at the path itself, so it also works for a link whose target
        // is missing. Taken before open, it is what the kept file is compared with.
        ASSERT_EQ(::lstat(path().c_str(), &before), 0);
        // Read after `make`, which may have changed or removed the target, so the comparison after
        // the save covers what the store did and nothing else.
        const auto target_before = read_bytes(target);

        auto store = SettingsStore::open(path(), m_runtime, 1h);
        EXPECT_EQ(store->contents(), row.contents);
        std::string notice = row.notice;
        for (const auto& [name, value] : {std::pair{"{path}", path().string()}, {"{target}", link_target.string()}}) {
            // Searches from the start after each replacement until the placeholder is gone,
            // because it can occur twice: a kept row has {path} both as the file and before
            // ".corrupt". This ends only because the paths put in do not contain the placeholder
            // themselves.
            for (auto at = notice.find(name); at != std::string::npos; at = notice.find(name))
                notice.replace(at, std::strlen(name), value);
        }
        EXPECT_EQ(store->notice(), notice);

        store->set("a", 1);
        ASSERT_TRUE(store->save().has_value());
        EXPECT_EQ(store->notice(), "") << "told until the save has done what it said";

        if (row.after == ShapeCase::written_through) {
            EXPECT_TRUE(std::filesystem::is_symlink(path())) << "the link stays";
            EXPECT_EQ(read_bytes(target), read_target);
            EXPECT_EQ(permissions_of(target), 0600u);
            EXPECT_EQ(permissions_of(dotfiles), 0755u) << "the folder of the target is the user's arrangement";
        } else {
            // symlink_status does not follow a link. Plain is_regular_file(path()) would also
            // accept a link that was left in place and leads to a regular file.
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path())));
            EXPECT_EQ(read_bytes(path()), "{\n  \"a\": 1\n}");
            EXPECT_EQ(read_bytes(target), target_before) << "what a link led to is left alone";
        }
        if (row.after == ShapeCase::kept) {
            // The very file, moved: the same inode, owner and size.
            struct stat kept {};
            ASSERT_EQ(::lstat(corrupt_path().c_str(), &kept), 0);
            // A rename keeps the inode, whereas a copy would get a new one, and its owner would be
            // the user running the test.
            EXPECT_EQ(kept.st_ino, before.st_ino);
            EXPECT_EQ(kept.st_uid, before.st_uid);
            EXPECT_EQ(kept.st_size, before.st_size);
        } else {
            // Asks about the entry itself again: had a dangling link been moved here, a plain
            // exists() would follow it, find nothing and miss it.
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(corrupt_path())));
        }
        // `name` is a const char*, so == with a literal would compare addresses; the string_view
        // makes it compare the characters.
        if (row.name == std::string_view("a link to nothing")) {
            EXPECT_FALSE(std::filesystem::exists(target)) << "nothing is made where it led";
        }
        // No temporary file left in either folder.
        for (const auto& folder : {path().parent_path(), dotfiles}) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
            }
        }
        std::filesystem::remove_all(path().parent_path());
        std::filesystem::remove_all(dotfiles);
    }
}

TEST_F(SettingsStoreTest, AFailedSaveKeepsTheContentsForTheNextOne) {
    // A regular file where the store's directory belongs makes the save fail.
    write_bytes(path().parent_path(), "in the way");
    // Opening succeeds although "app" is a file; the trouble comes out as the error of save.
    auto store = SettingsStore::open(path(), m_runtime, 1h);
    store->set("a", 1);

    const auto failed = store->save();
    ASSERT_FALSE(failed.has_value());
    // A list of pairs that start with a string becomes an object in nlohmann::json, so this is
    // {"a": 1}. A list of plain strings, as in the first test, becomes an array.
    EXPECT_EQ(store->contents(), json({{"a", 1}}));

    std::filesystem::remove(path().parent_path());
    store->set("b", 2);
    ASSERT_TRUE(store->save().has_value());
    EXPECT_EQ(read_bytes(path()), "{\n  \"a\": 1,\n  \"b\": 2\n}");
}

TEST_F(SettingsStoreTest, RegistryOpensEachPathOnceAndReadsItOnlyThen) {
    write_file(R"({"a": 1})");
    SettingsStoreRegistry registry(m_runtime);

    const auto first = registry.open(path());
    // Changes the file between the two opens: a registry that read it again would give 2 instead
    // of 1 below.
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
    // The registry holds two stores, so a handle one above the later one is expected to belong to
    // neither.
    EXPECT_EQ(registry.find(other.handle + 1), nullptr);
    // The order is that of the first opens, and the path opened twice is listed once.
    EXPECT_EQ(registry.stores(), (std::vector{first.store, other.store}));
}

// The automatic save, with the real delay of 100 ms. Only lower bounds on the
// write time are asserted: a loaded machine makes the write late, never early.
class AutomaticSaveTest : public SettingsStoreTest {
protected:
    /// The moment the file was first seen, polling until `deadline`.
    std::optional<Clock::time_point> wait_for_file(Clock::time_point deadline) const {
        while (Clock::now() < deadline) {
            // The time is taken after the file was seen, so it can be later than the write but not
            // earlier. That suits the lower bounds the tests assert.
            if (std::filesystem::exists(path())) return Clock::now();
            std::this_thread::sleep_for(1ms);
        }
        return std::nullopt;
    }
};

TEST_F(AutomaticSaveTest, WritesNoSoonerThanTheDelayAfterAChange) {
    auto store = SettingsStore::open(path(), m_runtime);
    // Taken before set, so the measured span includes the whole delay. Taken afterwards, it could
    // miss the start of the delay and come out under 100 ms for a correct store.
    const auto changed = Clock::now();
    store->set("a", 1);

    const auto written = wait_for_file(changed + 5s);
    ASSERT_TRUE(written.has_value()) << "the change was never saved";
    EXPECT_GE(*written - changed, 100ms);
    // The file is read as soon as it appears, so the check can also catch a store that lets a
    // half-written file stand at the path.
    EXPECT_EQ(read_bytes(path()), "{\n  \"a\": 1\n}");
}

TEST_F(AutomaticSaveTest, AFurtherChangeRestartsTheDelay) {
    // The second change must land before the first save is due; on a machine
    // too loaded for that, the attempt proves nothing and is repeated.
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        // Removes the file of an attempt that was given up; wait_for_file would otherwise see it
        // at once.
        std::filesystem::remove_all(path().parent_path());
        auto store = SettingsStore::open(path(), m_runtime);

        const auto first_change = Clock::now();
        store->set("a", 1);
        std::this_thread::sleep_until(first_change + 60ms);
        const auto second_change = Clock::now();
        store->set("a", 2);
        // Asked after the second set has returned: if 100 ms have not yet passed, that change
        // surely landed before the first save was due. With changes at 0 and 60 ms, a restarted
        // delay writes at 160 ms or later. A delay that was not restarted writes at about 100 ms,
        // 40 ms after the second change, and fails the check below.
        if (Clock::now() >= first_change + 100ms) {
            ASSERT_TRUE(store->save().has_value());  // flushes, so the next attempt starts clean
            continue;
        }

        const auto written = wait_for_file(second_change + 5s);
        ASSERT_TRUE(written.has_value()) << "the change was never saved";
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
    // Removing the saved file makes a later automatic save visible, as it would create the file
    // again. The wait of 400 ms is four times the delay.
    std::filesystem::remove(path());

    std::this_thread::sleep_for(400ms);
    EXPECT_FALSE(std::filesystem::exists(path())) << "an automatic save ran after the explicit one";
}

}  // namespace
}  // namespace framework
