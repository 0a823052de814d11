/*
 * Drives the settings store facility as a page does: an operation name and JSON arguments go in
 * through `call`, and a JSON text or an error text comes back through a `Reply`. The fixture gives
 * it a temporary HOME and its own error stream, and turns each reply into a future with a time
 * limit. A test first calls `load` to get a handle and passes that as "rid" to the other
 * operations. Besides the answers, the tests check the files on disk, the order of overlapping
 * calls and what `on_exit` saves and reports.
 */
#include "framework/settings/settings_store_facility.hpp"

#include <future>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "manifest/app_manifest.hpp"
#include "support/temporary_directory.hpp"

namespace framework {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test_support::read_bytes;
using test_support::TemporaryDirectory;
using test_support::write_bytes;

// The first text is also the name of the folder that holds the stores. `data_directory()` repeats
// it, so the two must be changed together.
const manifest::Identity identity{
    "com.quendal.velmora-clients", "Velmora Clients", "0.1.0", "velmora-clients", "", "velmora", "velmora"};

class SettingsStoreFacilityTest : public ::testing::Test {
protected:
    // Uses EXPECT because the fatal ASSERT macros return from the function, which a constructor
    // does not allow. The delay is a parameter so that a derived fixture can put automatic saves
    // out of reach.
    explicit SettingsStoreFacilityTest(std::chrono::milliseconds save_delay = SettingsStore::default_save_delay)
        : m_facility(options(save_delay)) {
        EXPECT_TRUE(m_facility.initialise(m_context).has_value());
    }

    // Runs while `m_facility` is being built, so it may use only members declared before that one.
    // The environment answers for HOME alone; XDG_DATA_HOME is thus unset whatever the machine
    // has, and the data directory is found below HOME. The home path is captured as a copy, while
    // the error stream is passed as a pointer and must outlive the facility.
    SettingsStoreFacility::Options options(std::chrono::milliseconds save_delay) {
        return {.environment = [home = m_home.path().string()](std::string_view name) -> std::optional<std::string> {
                    if (name == "HOME") return home;
                    return std::nullopt;
                },
                .errors = &m_errors,
                .save_delay = save_delay};
    }

    std::filesystem::path data_directory() const {
        return m_home.path() / ".local" / "share" / "com.quendal.velmora-clients";
    }

    // Makes the call and returns without waiting, so that a test can have several calls open at
    // once. The reply may arrive after this function has returned, so the callback shares
    // ownership of the promise. Each call must be answered once: a second `set_value` would throw.
    std::future<Answer> start(std::string_view operation, const json& args) {
        auto answer = std::make_shared<std::promise<Answer>>();
        auto future = answer->get_future();
        m_facility.call(operation, args, Reply([answer](Answer given) { answer->set_value(std::move(given)); }));
        return future;
    }

    // The limit turns a reply that never comes into the error "no answer" instead of a test that
    // hangs. `get` empties the future, so each one can be waited for only once.
    static Answer wait(std::future<Answer>& future) {
        if (future.wait_for(10s) != std::future_status::ready) return std::unexpected(std::string("no answer"));
        return future.get();
    }

    Answer call(std::string_view operation, const json& args) {
        auto future = start(operation, args);
        return wait(future);
    }

    /// The handle of a freshly loaded store, as the number the page gets.
    std::uint64_t load(const std::string& path = "settings.json") {
        const auto answer = call("load", {{"path", path}});
        EXPECT_TRUE(answer.has_value()) << answer.error();
        // After a failed load this returns 0, which is not a valid handle, so later calls fail
        // with an error and do not reach some other store.
        return answer ? json::parse(*answer).get<std::uint64_t>() : 0;
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the facility comes up after the home, runtime, context and error stream it uses
    // and is gone before them.
    TemporaryDirectory m_home;
    Runtime m_runtime{2};
    FacilityContext m_context{m_runtime, identity};
    std::ostringstream m_errors;
    SettingsStoreFacility m_facility;
};

// "./settings.json" and "settings.json" must share one handle, since they name the same file; two
// separate stores would overwrite each other's saves.
TEST_F(SettingsStoreFacilityTest, LoadGivesOneHandlePerResolvedPath) {
    const auto settings = load("settings.json");
    EXPECT_EQ(load("settings.json"), settings);
    EXPECT_EQ(load("./settings.json"), settings);
    EXPECT_NE(load("other.json"), settings);
    EXPECT_FALSE(std::filesystem::exists(data_directory())) << "loading creates nothing";
}

TEST_F(SettingsStoreFacilityTest, OperationsAnswerAsThePageExpects) {
    const auto rid = load();
    const json credentials = {{"apiUrl", "https://api.example"}};

    // `get` answers with a pair, the value and whether the key is present. The second part tells a
    // missing key from one that holds null.
    EXPECT_EQ(call("get", {{"rid", rid}, {"key", "credentials"}}), Answer("[null,false]"));
    EXPECT_EQ(call("set", {{"rid", rid}, {"key", "credentials"}, {"value", credentials}}), Answer("null"));
    EXPECT_EQ(call("get", {{"rid", rid}, {"key", "credentials"}}),
              Answer(R"([{"apiUrl":"https://api.example"},true])"));
    EXPECT_EQ(call("set", {{"rid", rid}, {"key", "favorites"}, {"value", {"p1"}}}), Answer("null"));
    // `delete` answers whether there was anything to remove, hence true the first time and false
    // the second. The key must also be missing from the file saved below.
    EXPECT_EQ(call("delete", {{"rid", rid}, {"key", "credentials"}}), Answer("true"));
    EXPECT_EQ(call("delete", {{"rid", rid}, {"key", "credentials"}}), Answer("false"));
    EXPECT_EQ(call("save", {{"rid", rid}}), Answer("null"));

    EXPECT_EQ(read_bytes(data_directory() / "settings.json"), "{\n  \"favorites\": [\n    \"p1\"\n  ]\n}");
}

TEST_F(SettingsStoreFacilityTest, OverlappingCallsTakeEffectInTheOrderMade) {
    const auto rid = load();
    std::vector<std::future<Answer>> pending;
    // None of these calls is waited for. The braces around `i` make a list of one number, so the
    // last call stores [20].
    for (int i = 1; i <= 20; ++i) pending.push_back(start("set", {{"rid", rid}, {"key", "favorites"}, {"value", {i}}}));
    auto got = start("get", {{"rid", rid}, {"key", "favorites"}});
    auto saved = start("save", {{"rid", rid}});

    // The `get` was made after all twenty `set` calls, so it must see the last value even though
    // their answers have not been collected yet. The same holds for the `save` and the file it
    // leaves.
    EXPECT_EQ(wait(got), Answer("[[20],true]"));
    EXPECT_EQ(wait(saved), Answer("null"));
    EXPECT_EQ(read_bytes(data_directory() / "settings.json"), "{\n  \"favorites\": [\n    20\n  ]\n}");
    for (auto& answer : pending) EXPECT_EQ(wait(answer), Answer("null"));
}

TEST_F(SettingsStoreFacilityTest, TheFileIsReadOnlyAtTheFirstLoad) {
    std::filesystem::create_directories(data_directory());
    // The name appears twice, and the last one wins, so the store starts with ["b"].
    write_bytes(data_directory() / "settings.json", R"({"favorites": ["a"], "favorites": ["b"]})");
    const auto rid = load();
    // Changes the file behind the store's back. The second load must return the same handle and
    // the value must stay ["b"]; reading the file again would give ["changed"].
    write_bytes(data_directory() / "settings.json", R"({"favorites": ["changed"]})");

    EXPECT_EQ(load(), rid);
    EXPECT_EQ(call("get", {{"rid", rid}, {"key", "favorites"}}), Answer(R"([["b"],true])"));
}

TEST_F(SettingsStoreFacilityTest, NoticeTellsOfAFileNotReadUntilASaveHasKeptIt) {
    EXPECT_EQ(call("notice", {{"rid", load()}}), Answer("null")) << "no file: nothing to tell";

    std::filesystem::create_directories(data_directory());
    const auto file = data_directory() / "other.json";
    // Valid JSON, but not an object, so the store starts empty and has something to tell.
    write_bytes(file, "[]");
    const auto rid = load("other.json");
    // The answer is itself JSON, so the expected sentence goes through `dump()`, which adds the
    // quotes and any escapes the path needs.
    EXPECT_EQ(
        call("notice", {{"rid", rid}}),
        Answer(json("The settings file " + file.string() +
                    " was not read (it holds no JSON object); the next save keeps it as " + file.string() + ".corrupt.")
                   .dump()));
    ASSERT_EQ(call("save", {{"rid", rid}}), Answer("null"));
    EXPECT_EQ(call("notice", {{"rid", rid}}), Answer("null"));
}

struct ErrorCase {
    const char* name;
    const char* operation;
    json args;
    // The whole message, compared for equality, so a change of wording in the facility has to be
    // made here too.
    std::string error;
};

TEST_F(SettingsStoreFacilityTest, BadCallsAreRejectedWithAClearText) {
    const auto rid = load();
    // The wrong handles are built from the real one: as a text it has the right digits but the
    // wrong type, and `rid + 100` has the right type but was never given out, since only one store
    // has been loaded.
    const ErrorCase cases[] = {
        {"unknown operation", "clear", {{"rid", rid}}, "unknown store operation: clear"},
        {"operations are case-sensitive", "Get", {{"rid", rid}, {"key", "a"}}, "unknown store operation: Get"},
        {"load without path", "load", json::object(), "missing argument \"path\" of store:load"},
        {"load with a number", "load", {{"path", 1}}, "argument \"path\" of store:load must be a text"},
        {"load of an absolute path",
         "load",
         {{"path", "/tmp/settings.json"}},
         "The settings store path must be relative to the application's data directory: /tmp/settings.json"},
        {"load outside the data directory",
         "load",
         {{"path", "../settings.json"}},
         "The settings store path must not contain \"..\": ../settings.json"},
        {"arguments not an object", "delete", json::array({rid, "a"}),
         "the arguments of store:delete must be an object"},
        {"no rid", "get", {{"key", "a"}}, "missing argument \"rid\" of store:get"},
        {"rid as text",
         "get",
         {{"rid", std::to_string(rid)}, {"key", "a"}},
         "argument \"rid\" of store:get must be a store handle (a whole number)"},
        {"negative rid",
         "get",
         {{"rid", -1}, {"key", "a"}},
         "argument \"rid\" of store:get must be a store handle (a whole number)"},
        {"fractional rid",
         "save",
         {{"rid", 1.5}},
         "argument \"rid\" of store:save must be a store handle (a whole number)"},
        {"rid never given out",
         "get",
         {{"rid", rid + 100}, {"key", "a"}},
         "unknown settings store handle: " + std::to_string(rid + 100)},
        {"save of an unknown rid", "save", {{"rid", 0}}, "unknown settings store handle: 0"},
        {"no key", "get", {{"rid", rid}}, "missing argument \"key\" of store:get"},
        {"key as number",
         "set",
         {{"rid", rid}, {"key", 5}, {"value", 1}},
         "argument \"key\" of store:set must be a text"},
        {"set without value", "set", {{"rid", rid}, {"key", "a"}}, "missing argument \"value\" of store:set"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(call(row.operation, row.args), Answer(std::unexpected(row.error)));
    }
    EXPECT_EQ(call("get", {{"rid", rid}, {"key", "a"}}), Answer("[null,false]")) << "no bad call changed the store";
}

TEST_F(SettingsStoreFacilityTest, AFailedSaveRejectsWithItsText) {
    const auto rid = load();
    // Puts a directory with an entry in it where the file belongs, after the load, so that the
    // load still finds no file and only the save runs into it.
    std::filesystem::create_directories(data_directory() / "settings.json" / "in-the-way");
    ASSERT_EQ(call("set", {{"rid", rid}, {"key", "a"}, {"value", 1}}), Answer("null"));

    const auto saved = call("save", {{"rid", rid}});
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().rfind("Could not save the settings to " + (data_directory() / "settings.json").string(), 0),
              0u)
        << saved.error();
    // A failed save must not lose the value: it stays in the store, where a later save can still
    // write it.
    EXPECT_EQ(call("get", {{"rid", rid}, {"key", "a"}}), Answer("[1,true]"));
}

TEST(SettingsStoreFacilityWithoutHome, LoadFailsAndSaysWhy) {
    Runtime runtime{1};
    FacilityContext context{runtime, identity};
    // Stands apart from the fixture, which always supplies HOME; here every variable is unset.
    SettingsStoreFacility facility({.environment = [](std::string_view) { return std::optional<std::string>(); }});
    // Initialising must succeed even without a data directory. The lack of one is reported only as
    // the answer to `load`.
    ASSERT_TRUE(facility.initialise(context).has_value());

    std::promise<Answer> answer;
    auto future = answer.get_future();
    facility.call("load", {{"path", "settings.json"}}, Reply([&answer](Answer given) { answer.set_value(given); }));
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(future.get(), Answer(std::unexpected(std::string(
                                "Could not find the data directory for the settings: neither XDG_DATA_HOME nor "
                                "HOME holds an absolute path"))));
}

// No automatic save can run during these tests, so whatever is written at
// exit was written by on_exit.
class SettingsStoreFacilityExitTest : public SettingsStoreFacilityTest {
protected:
    SettingsStoreFacilityExitTest() : SettingsStoreFacilityTest(1h) {}
};

TEST_F(SettingsStoreFacilityExitTest, SavesEveryOpenStore) {
    const auto settings = load("settings.json");
    const auto other = load("other.json");
    ASSERT_EQ(call("set", {{"rid", settings}, {"key", "a"}, {"value", 1}}), Answer("null"));
    ASSERT_EQ(call("set", {{"rid", other}, {"key", "b"}, {"value", 2}}), Answer("null"));

    // No test step has called "save", so both files must come from this call. They are read right
    // after it returns, which means it has to finish the writing before it does.
    m_facility.on_exit();

    EXPECT_EQ(read_bytes(data_directory() / "settings.json"), "{\n  \"a\": 1\n}");
    EXPECT_EQ(read_bytes(data_directory() / "other.json"), "{\n  \"b\": 2\n}");
    EXPECT_EQ(m_errors.str(), "");
}

TEST_F(SettingsStoreFacilityExitTest, AFailureSaysOnlyThatAStoreFailed) {
    const auto broken = load("broken.json");
    const auto fine = load("settings.json");
    std::filesystem::create_directories(data_directory() / "broken.json" / "in-the-way");
    // The key and the value are words that would stand out in the error output. The exact
    // comparison below shows that neither they nor the path are printed there.
    ASSERT_EQ(call("set", {{"rid", broken}, {"key", "secret"}, {"value", "contents"}}), Answer("null"));
    ASSERT_EQ(call("set", {{"rid", fine}, {"key", "a"}, {"value", 1}}), Answer("null"));

    m_facility.on_exit();

    EXPECT_EQ(m_errors.str(), "failed to save store\n");
    EXPECT_EQ(read_bytes(data_directory() / "settings.json"), "{\n  \"a\": 1\n}") << "the other store is still saved";
}

}  // namespace
}  // namespace framework
