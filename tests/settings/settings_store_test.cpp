#include "framework/settings/settings_store.hpp"

#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "temporary_directory.hpp"

namespace framework {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using settings_test::read_bytes;
using settings_test::TemporaryDirectory;
using settings_test::write_bytes;
using Clock = std::chrono::steady_clock;

class SettingsStoreTest : public ::testing::Test {
protected:
    std::filesystem::path path() const { return m_directory.path() / "app" / "settings.json"; }
    void write_file(const std::string& bytes) {
        std::filesystem::create_directories(path().parent_path());
        write_bytes(path(), bytes);
    }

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

    store->set("nothing", nullptr);
    EXPECT_TRUE(store->get("nothing").present) << "a null value is still a member";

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
    store->erase("credentials");
    ASSERT_TRUE(store->save().has_value());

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

TEST_F(SettingsStoreTest, AFailedSaveKeepsTheContentsForTheNextOne) {
    // A regular file where the store's directory belongs makes the save fail.
    write_bytes(path().parent_path(), "in the way");
    auto store = SettingsStore::open(path(), m_runtime, 1h);
    store->set("a", 1);

    const auto failed = store->save();
    ASSERT_FALSE(failed.has_value());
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
    EXPECT_EQ(registry.find(other.handle + 1), nullptr);
    EXPECT_EQ(registry.stores(), (std::vector{first.store, other.store}));
}

// The automatic save, with the real delay of 100 ms. Only lower bounds on the
// write time are asserted: a loaded machine makes the write late, never early.
class AutomaticSaveTest : public SettingsStoreTest {
protected:
    /// The moment the file was first seen, polling until `deadline`.
    std::optional<Clock::time_point> wait_for_file(Clock::time_point deadline) const {
        while (Clock::now() < deadline) {
            if (std::filesystem::exists(path())) return Clock::now();
            std::this_thread::sleep_for(1ms);
        }
        return std::nullopt;
    }
};

TEST_F(AutomaticSaveTest, WritesNoSoonerThanTheDelayAfterAChange) {
    auto store = SettingsStore::open(path(), m_runtime);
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
        std::filesystem::remove_all(path().parent_path());
        auto store = SettingsStore::open(path(), m_runtime);

        const auto first_change = Clock::now();
        store->set("a", 1);
        std::this_thread::sleep_until(first_change + 60ms);
        const auto second_change = Clock::now();
        store->set("a", 2);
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
    std::filesystem::remove(path());

    std::this_thread::sleep_for(400ms);
    EXPECT_FALSE(std::filesystem::exists(path())) << "an automatic save ran after the explicit one";
}

}  // namespace
}  // namespace framework
