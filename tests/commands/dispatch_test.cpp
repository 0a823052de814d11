/*
 * Sends calls through shell::dispatch_command and checks what comes back. Fixture::call packs a
 * command name and JSON arguments into an Invocation whose Reply fills a promise, then waits for
 * it with a time limit. Small tables with bodies that echo, throw or wait show name matching,
 * argument checks, error texts and lanes apart from real commands; other tests pass
 * shell::command_table() and check the application's own answers. For these, loopback servers play
 * the API, and callbacks and a variable lookup set on `services` before the call replace the
 * desktop and the environment. A successful answer is JSON text, a rejection plain text.
 */
#include <array>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "identity/app_identity.hpp"
#include "lib/commands/commands.hpp"
#include "support/temporary_directory.hpp"
#include "velmora/api/http_engine.hpp"
#include "velmora/raw_server.hpp"

namespace {

using namespace std::chrono_literals;

// The order counts twice: a body receives the texts by position, apiUrl first, and the first
// missing name in this order is the one reported.
constexpr std::array<std::string_view, 2> url_and_token{"apiUrl", "token"};

// Echoes its argument texts, so a test sees what the body was given.
void echo_body(const shell::CommandServices&, std::vector<std::string> arguments, framework::Reply& reply) {
    reply.resolve(nlohmann::json(arguments).dump());
}

void throwing_body(const shell::CommandServices&, std::vector<std::string> arguments, framework::Reply&) {
    // Indexing is fine without a size check, because a body runs only after its declared arguments
    // were found. The URL in the message shows that the text of the exception itself reaches the
    // caller.
    throw std::runtime_error("no peer list for " + arguments[0]);
}

void non_standard_throw_body(const shell::CommandServices&, std::vector<std::string>, framework::Reply&) {
    // An int is not a std::exception and carries no text, so a handler for standard exceptions
    // alone would let it escape into the worker.
    throw 42;
}

constexpr std::array echo_table{shell::Command{"echo_pair", url_and_token, echo_body}};
// echo_pair stands beside the throwing commands so that the same table, on the same workers, can
// be asked again after the throws.
constexpr std::array throwing_table{
    shell::Command{"throws", url_and_token, throwing_body},
    shell::Command{"throws_int", url_and_token, non_standard_throw_body},
    shell::Command{"echo_pair", url_and_token, echo_body},
};

// The order of the members matters: `services` is built from the HTTP engine and the two desktop
// workers, which must come first. Destruction runs backwards, so `runtime`, which runs the bodies,
// goes before the things they use. Tests change `services` before they call.
struct Fixture : ::testing::Test {
    velmora::HttpEngine http;
    framework::Runtime keyring_worker{1};
    framework::Runtime notification_worker{1};
    shell::CommandServices services{
        .http = http, .keyring_worker = keyring_worker, .notification_worker = notification_worker};
    framework::Runtime runtime{2};

    // Dispatches and waits for the answer; nullopt when the name was not taken.
    std::optional<framework::Answer> call(std::span<const shell::Command> table, std::string name,
                                          nlohmann::json args) {
        // Shared with the reply, not owned by this function alone: if the wait below gives up, a
        // late answer still finds a promise to fill.
        auto answered = std::make_shared<std::promise<framework::Answer>>();
        framework::Invocation invocation{
            std::move(name), std::move(args),
            framework::Reply([answered](framework::Answer answer) { answered->set_value(std::move(answer)); })};
        // No answer will come for a name that was not taken, so waiting would only run into the
        // time limit. Returning nullopt also lets tests tell an unknown command from a rejected
        // one.
        if (!shell::dispatch_command(table, services, runtime, invocation)) return std::nullopt;
        auto future = answered->get_future();
        // A reply that never comes turns into a rejection after ten seconds, so a lost answer
        // fails one test instead of hanging the run.
        if (future.wait_for(10s) != std::future_status::ready) return framework::Answer(std::unexpected("no answer"));
        return future.get();
    }
};

using Dispatch = Fixture;

// Holds its worker until the test opens the gate: a desktop service that does not answer.
std::shared_future<void> gate;
// A body in a constexpr table has no captures, which is why the gate is a global. It is a shared
// future, so opening it once releases the waiting calls of both lanes.
void waiting_body(const shell::CommandServices&, std::vector<std::string>, framework::Reply& reply) {
    gate.wait();
    reply.resolve("\"late\"");
}

// A command without arguments still needs a list of names; an empty one lets any JSON object pass.
constexpr std::array<std::string_view, 0> nothing{};
// echo_pair names no lane and so runs on the shared pool, the `runtime` of the fixture, while the
// other two go to their one-worker runtimes.
constexpr std::array lane_table{
    shell::Command{"keyring_call", nothing, waiting_body, shell::Lane::keyring},
    shell::Command{"notification_call", nothing, waiting_body, shell::Lane::notifications},
    shell::Command{"echo_pair", url_and_token, echo_body},
};

TEST_F(Dispatch, BodiesThatWaitOnTheDesktopHoldOnlyTheirOwnLane) {
    // If an assertion ends the test early, `open` is destroyed unset, which makes the gate ready
    // as well. The workers are then released and not left waiting while the fixture is torn down.
    std::promise<void> open;
    gate = open.get_future().share();
    // More waiting calls than the shared pool has workers.
    std::vector<std::future<framework::Answer>> waiting;
    // Sent without call(), which would wait for answers that cannot come before the gate opens.
    // Each lane gets two calls for its one worker, so the second queues behind the first. On the
    // shared pool, four waiting calls would take both workers and the echoes below would time out.
    for (const char* name : {"keyring_call", "notification_call", "keyring_call", "notification_call"}) {
        auto answered = std::make_shared<std::promise<framework::Answer>>();
        waiting.push_back(answered->get_future());
        framework::Invocation invocation{
            name, nlohmann::json::object(),
            framework::Reply([answered](framework::Answer answer) { answered->set_value(std::move(answer)); })};
        ASSERT_TRUE(shell::dispatch_command(lane_table, services, runtime, invocation));
    }
    for (int i = 0; i < 4; ++i) {
        auto echoed = call(lane_table, "echo_pair", {{"apiUrl", "u"}, {"token", "t"}});
        ASSERT_TRUE(echoed && *echoed) << "the shared pool is held";
    }
    // Shows that the first call is still waiting, so the echoes were answered beside it and not
    // after an early release.
    EXPECT_EQ(waiting[0].wait_for(0s), std::future_status::timeout);
    open.set_value();
    // The queued second call of each lane is answered too, once the first has left its worker.
    for (auto& answer : waiting) {
        ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(answer.get(), framework::Answer("\"late\""));
    }
}

TEST_F(Dispatch, NamesMatchByteForByte) {
    // Differences in case, a trailing space, a dash for the underscore, nothing at all and a
    // missing last letter.
    const char* near_misses[] = {"Echo_pair", "echo_pair ", "echo-pair", "", "echo_pai"};
    for (const char* name : near_misses) {
        SCOPED_TRACE(name);
        // The arguments are missing on purpose and do not matter: a name that matched would give a
        // rejection, which is still an answer, and the check would fail.
        EXPECT_FALSE(call(echo_table, name, nlohmann::json::object()));
    }
    EXPECT_TRUE(call(echo_table, "echo_pair", {{"apiUrl", "u"}, {"token", "t"}}));
}

TEST_F(Dispatch, AnUnhandledInvocationIsLeftToTheCaller) {
    bool answered = false;
    // Differs from the real fetch_peers in one capital letter, so the application's table must not
    // take it.
    framework::Invocation invocation{"fetch_Peers", nlohmann::json::object(),
                                     framework::Reply([&](framework::Answer) { answered = true; })};
    EXPECT_FALSE(shell::dispatch_command(shell::command_table(), services, runtime, invocation));
    EXPECT_FALSE(answered);
    // The name must not have been moved out on the way, because the caller still holds the
    // invocation and may look elsewhere for it or answer it.
    EXPECT_EQ(invocation.command, "fetch_Peers");
}

TEST_F(Dispatch, ABodyThatThrowsRejectsItsCallAndTheWorkersGoOn) {
    const nlohmann::json args{{"apiUrl", "https://a"}, {"token", "t"}};
    auto thrown = call(throwing_table, "throws", args);
    ASSERT_TRUE(thrown);
    ASSERT_FALSE(*thrown);
    EXPECT_EQ(thrown->error(), "no peer list for https://a");

    auto odd = call(throwing_table, "throws_int", args);
    ASSERT_TRUE(odd);
    ASSERT_FALSE(*odd);
    // With no text to pass on, the rejection names the command, so the caller can still tell what
    // failed.
    EXPECT_EQ(odd->error(), "command throws_int failed");

    // Both workers survived: more calls than workers still answer.
    for (int i = 0; i < 4; ++i) {
        auto echoed = call(throwing_table, "echo_pair", args);
        // call() returns an optional around an Answer: `echoed` says that the name was taken,
        // *echoed that the command succeeded, and **echoed is the JSON text.
        ASSERT_TRUE(echoed && *echoed);
        EXPECT_EQ(**echoed, R"(["https://a","t"])");
    }
}

// One set of arguments with either the texts the body must receive or a part of the rejection. On
// success the last field is empty and unused.
struct ArgumentCase {
    const char* name;
    nlohmann::json args;
    std::optional<std::vector<std::string>> texts;  // nullopt: rejected
    const char* rejection_mentions;
};

TEST_F(Dispatch, ChecksArgumentsBeforeTheBodyRuns) {
    // An empty text counts as present, as the second row shows with its token. Keys match by case,
    // so `apiurl` is an unknown key that is ignored while `apiUrl` is reported missing. With
    // neither argument given, the first name of the table's list is reported.
    const ArgumentCase cases[] = {
        {"both present", {{"apiUrl", "https://a"}, {"token", "t"}}, std::vector<std::string>{"https://a", "t"}, ""},
        {"extra keys are ignored",
         {{"apiUrl", "u"}, {"token", ""}, {"other", 1}},
         std::vector<std::string>{"u", ""},
         ""},
        {"missing token", {{"apiUrl", "u"}}, std::nullopt, "argument `token` is missing"},
        {"missing apiUrl reported first", nlohmann::json::object(), std::nullopt, "argument `apiUrl` is missing"},
        {"number", {{"apiUrl", 5}, {"token", "t"}}, std::nullopt, "argument `apiUrl` must be a string, not a number"},
        {"null", {{"apiUrl", "u"}, {"token", nullptr}}, std::nullopt, "argument `token` must be a string, not null"},
        {"array", {{"apiUrl", {1}}, {"token", "t"}}, std::nullopt, "not an array"},
        {"key differing in case", {{"apiurl", "u"}, {"token", "t"}}, std::nullopt, "argument `apiUrl` is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = call(echo_table, "echo_pair", c.args);
        ASSERT_TRUE(answer);
        if (c.texts) {
            ASSERT_TRUE(answer->has_value()) << answer->error();
            // Compared as parsed JSON against the list in table order, so swapped arguments would
            // fail the row.
            EXPECT_EQ(nlohmann::json::parse(**answer), nlohmann::json(*c.texts));
        } else {
            ASSERT_FALSE(answer->has_value());
            // The command's name is checked apart from the reason, since some rows give only a
            // part of the reason.
            EXPECT_NE(answer->error().find("command echo_pair"), std::string::npos) << answer->error();
            EXPECT_NE(answer->error().find(c.rejection_mentions), std::string::npos) << answer->error();
        }
    }
}

TEST_F(Dispatch, TheTrayCommandsHandOnOnlyWhatPassesTheirChecks) {
    std::vector<std::optional<quick_menu::TraySummary>> shown;
    std::mutex lock;
    // The callback stores what it is given, so the test sees the summary after parsing and not the
    // raw arguments. It can run on a worker, hence the lock here and around the checks at the end.
    services.show_tray_summary = [&](std::optional<quick_menu::TraySummary> summary) {
        std::lock_guard guard(lock);
        shown.push_back(std::move(summary));
    };
    struct Case {
        const char* name;
        nlohmann::json args;
        std::string rejection;  // part of it; empty: resolves
    };
    // Counts, favourites and accounts all cross as texts, the lists as JSON inside a string. After
    // the first row, each breaks one argument of an otherwise acceptable call. Entries are counted
    // from one, so the second active account is "entry 2". The narrow no-break space U+202F is
    // allowed in `asOf`, the direction mark U+200F is not.
    const Case cases[] = {
        {"a summary",
         {{"connected", "1"},
          {"total", "2"},
          {"favorites", R"([{"name":"a","ip":"","connected":true}])"},
          {"accounts", R"([{"id":"1","name":"Home","active":true},{"id":"2","name":"Work","active":false}])"},
          {"asOf", "8:56\u202fPM"}},
         ""},
        {"counts as numbers",
         {{"connected", 1}, {"total", "2"}, {"favorites", "[]"}, {"accounts", "[]"}, {"asOf", ""}},
         "command update_tray: argument `connected` must be a string, not a number"},
        {"the favourites as an array, not its text",
         {{"connected", "1"}, {"total", "2"}, {"favorites", nlohmann::json::array()}, {"accounts", "[]"}, {"asOf", ""}},
         "argument `favorites` must be a string, not an array"},
        {"no total",
         {{"connected", "1"}, {"favorites", "[]"}, {"accounts", "[]"}, {"asOf", ""}},
         "argument `total` is missing"},
        {"no accounts",
         {{"connected", "1"}, {"total", "2"}, {"favorites", "[]"}, {"asOf", ""}},
         "argument `accounts` is missing"},
        {"a count that is no count",
         {{"connected", "x"}, {"total", "2"}, {"favorites", "[]"}, {"accounts", "[]"}, {"asOf", ""}},
         "command update_tray: argument `connected` must hold decimal digits only"},
        {"favourites that are no JSON",
         {{"connected", "1"}, {"total", "2"}, {"favorites", "[{"}, {"accounts", "[]"}, {"asOf", ""}},
         "command update_tray: argument `favorites` is not JSON"},
        {"two active accounts",
         {{"connected", "1"},
          {"total", "2"},
          {"favorites", "[]"},
          {"accounts", R"([{"id":"1","name":"Home","active":true},{"id":"2","name":"Work","active":true}])"},
          {"asOf", ""}},
         "command update_tray: argument `accounts`: entry 2 is active too"},
        {"no as-of time",
         {{"connected", "1"}, {"total", "2"}, {"favorites", "[]"}, {"accounts", "[]"}},
         "argument `asOf` is missing"},
        {"an as-of time with a direction mark",
         {{"connected", "1"}, {"total", "2"}, {"favorites", "[]"}, {"accounts", "[]"}, {"asOf", "\u200f8:56"}},
         "command update_tray: argument `asOf` has U+200F"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto answer = call(shell::command_table(), "update_tray", row.args);
        ASSERT_TRUE(answer);
        if (row.rejection.empty()) {
            ASSERT_TRUE(answer->has_value()) << answer->error();
            // The command has no result of its own, and success is the JSON text null.
            EXPECT_EQ(**answer, "null");
        } else {
            ASSERT_FALSE(answer->has_value());
            EXPECT_NE(answer->error().find(row.rejection), std::string::npos) << answer->error();
        }
    }
    // Clearing goes through the same callback as a summary, with nullopt in its place. The unknown
    // argument is ignored, as for other commands.
    auto cleared = call(shell::command_table(), "clear_tray", {{"ignored", 1}});
    ASSERT_TRUE(cleared && cleared->has_value());

    std::lock_guard guard(lock);
    // Ten summaries were sent and nine rejected, so the list holds the one accepted and the
    // nullopt of clear_tray.
    ASSERT_EQ(shown.size(), 2u) << "a rejected summary reaches no tray";
    ASSERT_TRUE(shown[0].has_value());
    EXPECT_EQ(shown[0]->total, 2u);
    EXPECT_EQ(shown[0]->favorites.at(0).name, "a");
    EXPECT_EQ(shown[0]->as_of, "8:56\u202fPM");
    ASSERT_EQ(shown[0]->accounts.size(), 2u);
    EXPECT_EQ(shown[0]->accounts[1].id, "2");
    EXPECT_TRUE(shown[0]->accounts[0].active);
    EXPECT_FALSE(shown[1].has_value());
}

TEST_F(Dispatch, TheTrayHealthIsHandedOnOnlyWhenItPassesItsChecks) {
    using Kind = quick_menu::TrayHealth::Kind;
    // Collects what reaches the callback, in order, so that the comparison at the end covers both
    // the accepted values and the absence of the rejected ones.
    std::vector<quick_menu::TrayHealth> shown;
    std::mutex lock;
    services.show_tray_health = [&](quick_menu::TrayHealth health) {
        std::lock_guard guard(lock);
        shown.push_back(std::move(health));
    };
    // `since` must be given even with the health "none", and may be empty, as "rejected" shows. A
    // line break in it is refused, since the text could otherwise bring a further line of its own.
    // "offline" is not among the known healths.
    const struct {
        nlohmann::json args;
        std::string rejection;  // part of it; empty: resolves
    } cases[] = {
        {{{"health", "rejected"}, {"since", ""}}, ""},
        {{{"health", "unreachable"}, {"since", "10:42"}}, ""},
        {{{"health", "unreachable"}, {"since", "8:56\u202fPM"}}, ""},
        {{{"health", "unreachable"}, {"since", "10:42\nVelmora API error"}},
         "command update_tray_health: argument `since`"},
        {{{"health", "offline"}, {"since", ""}}, "command update_tray_health: argument `health`"},
        {{{"health", "none"}}, "command update_tray_health: argument `since` is missing"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.args.dump());
        auto answer = call(shell::command_table(), "update_tray_health", row.args);
        ASSERT_TRUE(answer);
        if (row.rejection.empty()) {
            ASSERT_TRUE(answer->has_value()) << answer->error();
        } else {
            ASSERT_FALSE(answer->has_value());
            EXPECT_NE(answer->error().find(row.rejection), std::string::npos) << answer->error();
        }
    }
    std::lock_guard guard(lock);
    // Three of the six rows pass. The whole list is compared, so a rejected row that still reached
    // the callback would fail here even though its answer was right.
    EXPECT_EQ(shown, (std::vector<quick_menu::TrayHealth>{
                         {Kind::rejected, ""}, {Kind::unreachable, "10:42"}, {Kind::unreachable, "8:56\u202fPM"}}));
}

// The page shows a failure's text as it is, so it crosses as that plain text,
// even where the server's body reads like something else.
TEST_F(Dispatch, TheManagementCommandsRejectWithThePlainErrorText) {
    // The inner block borrows a free port from a server and then destroys it, which leaves an
    // address on this machine where nothing listens. The port has to be read while the server
    // lives.
    std::uint16_t closed_port = 0;
    {
        const velmora::testing::RawServer gone([](const std::string&) { return velmora::testing::RawServer::Reply{}; });
        closed_port = gone.port();
    }
    const std::string closed = "http://127.0.0.1:" + std::to_string(closed_port);
    // The expected texts show the rule: status in brackets, then the body exactly as sent. An
    // empty body is replaced by the status, which is why it appears twice in the first row. The
    // 500 whose body mentions 401 must still be reported as a 500.
    const struct {
        const char* name;
        std::string status_line;  // empty: the API URL is `closed`
        std::string body;
        std::string rejection;
    } cases[] = {
        {"401 with an empty body", "401 Unauthorized", "",
         "Velmora API error (401 Unauthorized): 401 Unauthorized"},
        {"403 with a JSON body", "403 Forbidden", R"({"detail":"token expired"})",
         R"(Velmora API error (403 Forbidden): {"detail":"token expired"})"},
        {"500 whose body reads like a rejected token", "500 Internal Server Error", R"({"kind":"status","status":401})",
         R"(Velmora API error (500 Internal Server Error): {"kind":"status","status":401})"},
        {"a server out of reach", "", "", "error sending request for url (" + closed + "/api/peers)"},
    };
    for (const auto& row : cases) {
        // Made for the last row as well, but not asked there: with an empty status line the closed
        // address is used instead.
        const velmora::testing::RawServer server(
            [&](const std::string&) { return velmora::testing::raw_response(row.status_line, row.body); });
        const std::string api_url = row.status_line.empty() ? closed : server.base_url();
        // Both commands must give the same text. For the address out of reach this also shows that
        // both ask for /api/peers.
        for (const char* command : {"fetch_peers", "test_connection"}) {
            SCOPED_TRACE(std::string(row.name) + ", " + command);
            auto answer = call(shell::command_table(), command, {{"apiUrl", api_url}, {"token", "t"}});
            ASSERT_TRUE(answer && !answer->has_value());
            EXPECT_EQ(answer->error(), row.rejection);
        }
    }
}

// Asked with the URL alone: the token never reaches it.
TEST_F(Dispatch, ConnectionProblemAnswersItsNameAsAJsonString) {
    std::uint16_t closed_port = 0;
    {
        const velmora::testing::RawServer gone([](const std::string&) { return velmora::testing::RawServer::Reply{}; });
        closed_port = gone.port();
    }
    // The call has no token, and that is no error here, unlike for the commands that list one.
    auto answer = call(shell::command_table(), "connection_problem",
                       {{"apiUrl", "http://127.0.0.1:" + std::to_string(closed_port)}});
    ASSERT_TRUE(answer && answer->has_value());
    // A refused connection is the result asked for and not a failure of the command, so it arrives
    // as a success holding a quoted JSON string.
    EXPECT_EQ(**answer, R"("refused")");
}

TEST_F(Dispatch, TheApplicationTableHoldsEveryCommandByConcern) {
    std::vector<std::string> names;
    for (const auto& command : shell::command_table()) names.emplace_back(command.name);
    // Compared as an ordered list, so adding, removing, renaming or moving a command in the table
    // means changing this list too. The names are what the page calls, which makes a rename a
    // change for the page as well.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "fetch_peers", "get_server_name", "test_connection", "connection_problem",   // management
                         "store_token", "load_token", "delete_token",                                 // tokens
                         "store_account_token", "load_account_token", "delete_account_token",         // account tokens
                         "load_kept_list", "save_kept_list", "renew_kept_list", "delete_kept_list",   // kept list
                         "peer_history", "history_events", "delete_history",                          // history
                         "update_tray", "update_tray_health", "clear_tray",                           // tray
                         "show_notification",                                                         // notifications
                         "find_terminal", "open_ssh_in_terminal", "open_in_browser",                  // peer actions
                         "desktop_color_scheme",                                                      // appearance
                         "export_to_file",                                                            // export
                         "app_about",                                                                 // about
                     }));
}

TEST_F(Dispatch, TheKeptListAccountTokenAndNotificationCommandsCheckTheirArguments) {
    // The first row passes the peers as a JSON array where the text of one is required, and the
    // sixth a number as the URL. In the others at least one argument is absent: the account, the
    // token, the body or everything.
    const std::pair<const char*, nlohmann::json> cases[] = {
        {"save_kept_list", {{"apiUrl", "https://x.example"}, {"account", ""}, {"peers", nlohmann::json::array()}}},
        {"save_kept_list", {{"apiUrl", "https://x.example"}, {"peers", "[]"}}},
        {"store_account_token", {{"apiUrl", "https://x.example"}, {"account", "a2"}}},
        {"load_account_token", {{"apiUrl", "https://x.example"}}},
        {"save_kept_list", {{"apiUrl", "https://x.example"}}},
        {"load_kept_list", {{"apiUrl", 1}}},
        {"delete_kept_list", nlohmann::json::object()},
        {"show_notification", {{"summary", "web-1 disconnected"}}},
    };
    for (const auto& [name, args] : cases) {
        auto answer = call(shell::command_table(), name, args);
        ASSERT_TRUE(answer && !answer->has_value()) << name << " " << args.dump();
        // Only the start is compared: it proves that the argument check refused the call, before
        // any file or desktop service came into play.
        EXPECT_TRUE(answer->error().starts_with("command " + std::string(name) + ": argument `")) << answer->error();
    }
}

// The page keeps the very text fetch_peers answered: the kept list's check
// takes every list the writer makes, texts to escape and filled-in names included.
TEST_F(Dispatch, TheTextFetchPeersAnsweredIsKeptAsItIs) {
    const test_support::TemporaryDirectory cache;
    // Other variables read as unset, HOME among them, so the list cannot end up in the cache of
    // the account running the test.
    services.environment = [&](std::string_view name) -> std::optional<std::string> {
        if (name == "XDG_CACHE_HOME") return cache.path().string();
        return std::nullopt;
    };
    const velmora::testing::RawServer api([](const std::string&) {
        // The first peer is sparse: no name, a group with nothing but an id, and a host name with
        // quotes, an accented letter and a control character. The writer must fill in and escape
        // these. The second has a name and a time. Together they put both plain and escaped texts
        // in the answer.
        return velmora::testing::raw_response(
            "200 OK",
            R"([{"id":"p1","hostname":"h\"q\"\u00e9\u0001","groups":[{"id":"g1"}]},)"
            R"({"id":"p2","name":"B","connected":true,"last_seen":"2026-01-01T00:00:00Z"}])");
    });
    auto fetched = call(shell::command_table(), "fetch_peers", {{"apiUrl", api.base_url()}, {"token", "t"}});
    // The message is built only on failure, and then either level may be the empty one. The
    // condition reads the error only when there is an answer that holds one.
    ASSERT_TRUE(fetched && fetched->has_value()) << (fetched && !fetched->has_value() ? fetched->error() : "");

    auto kept = call(shell::command_table(), "save_kept_list",
                     {{"apiUrl", api.base_url()}, {"account", ""}, {"peers", **fetched}});
    ASSERT_TRUE(kept && kept->has_value()) << (kept && !kept->has_value() ? kept->error() : "");
    auto loaded = call(shell::command_table(), "load_kept_list", {{"apiUrl", api.base_url()}, {"account", ""}});
    ASSERT_TRUE(loaded && loaded->has_value());
    // Compared as bytes, not as parsed JSON: the kept text must be the fetched text itself, placed
    // between the two keys with no new formatting. The saved time varies from run to run and is
    // left out.
    EXPECT_TRUE((*loaded)->starts_with("{\"peers\":" + **fetched + ",\"savedAt\":")) << **loaded;
}

// The state and cache folders the kept list and the history commands use,
// and the arguments of one account at one URL.
struct AccountFolders {
    // The lookup holds a pointer to this object, so the object must stay where it was built and
    // outlive the calls that use it. Tests therefore keep it as a local for their whole length.
    // Variables other than the two read as unset.
    explicit AccountFolders(shell::CommandServices& services) {
        services.environment = [this](std::string_view name) -> std::optional<std::string> {
            if (name == "XDG_STATE_HOME") return state.path().string();
            if (name == "XDG_CACHE_HOME") return cache.path().string();
            return std::nullopt;
        };
    }
    // Merges the arguments of one call into a copy of the account's. A key given in `extra`
    // replaces one of the same name, and the shared constant stays as it is.
    static nlohmann::json with(nlohmann::json extra) {
        auto args = account;
        args.update(extra);
        return args;
    }
    // The account id is empty, which the commands accept, although the argument itself may not be
    // left out.
    inline static const nlohmann::json account{{"apiUrl", "https://x.example"}, {"account", ""}};
    test_support::TemporaryDirectory state;
    test_support::TemporaryDirectory cache;
};

// The history as the page feeds and asks it: each kept answer is recorded
// at its time in the state folder, beside the kept list in the cache folder.
TEST_F(Dispatch, KeptAnswersAreRecordedInTheHistoryWhichAnswersAndIsDeleted) {
    const AccountFolders folders(services);
    const auto& state = folders.state;
    const auto table = shell::command_table();
    const nlohmann::json account = AccountFolders::account;
    const auto with = AccountFolders::with;
    // Without a time the answer is only kept.
    const auto kept_only =
        call(table, "save_kept_list", with({{"peers", R"([{"id":"p0","name":"gone","connected":true}])"}}));
    ASSERT_TRUE(kept_only && kept_only->has_value()) << (kept_only && !kept_only->has_value() ? kept_only->error() : "");
    // The state folder must not even have been created, which shows that a save without `at`
    // leaves the history alone.
    EXPECT_FALSE(std::filesystem::exists(state.path() / std::string(identity::identifier)));
    // Times cross as decimal texts, like other arguments. This is the first recorded answer, with
    // the peer connected, and the next one comes 30000 later with the peer disconnected.
    const auto first =
        call(table, "save_kept_list",
             with({{"at", "1717000000000"}, {"peers", R"([{"id":"p1","name":"db-7","connected":true}])"}}));
    ASSERT_TRUE(first && first->has_value()) << (first && !first->has_value() ? first->error() : "");
    EXPECT_EQ(**first, "null");
    const auto down =
        call(table, "save_kept_list",
             with({{"at", "1717000030000"}, {"peers", R"([{"id":"p1","name":"db-7","connected":false}])"}}));
    ASSERT_TRUE(down && down->has_value());
    const auto kept = call(table, "load_kept_list", account);
    ASSERT_TRUE(kept && kept->has_value());
    // The kept list is replaced by each save while the history adds to it, so the list now shows
    // only the disconnected state.
    EXPECT_EQ(nlohmann::json::parse(**kept)["peers"][0]["connected"], false);

    // Asks for a span that ends 30000 after the last recorded answer, so that its second half has
    // no observation.
    const auto history =
        call(table, "peer_history", with({{"peer", "p1"}, {"from", "1717000000000"}, {"to", "1717000060000"}}));
    ASSERT_TRUE(history && history->has_value()) << (history && !history->has_value() ? history->error() : "");
    // The peer counts as connected from 1717000000000 until the answer at 1717000030000 says
    // otherwise. Nothing was recorded after that, so the rest is "unobserved" and not "offline",
    // even though the latest known state is offline. The share counts observed time only: 30000 of
    // 30000 gives 1.0, where the whole span would give 0.5.
    EXPECT_EQ(nlohmann::json::parse(**history), nlohmann::json::parse(R"({
        "state": "offline", "since": 1717000030000, "sinceBefore": false,
        "stretches": [{"from": 1717000000000, "to": 1717000030000, "state": "connected"},
                      {"from": 1717000030000, "to": 1717000060000, "state": "unobserved"}],
        "connectedShare": 1.0, "disconnects": 1, "historySince": null})"));

    // An empty `before` sets no upper bound. The name filter ignores case and matches a part, so
    // "DB" finds db-7, and the limit of 1 leaves the disconnection as the only event.
    const auto events = call(table, "history_events", with({{"before", ""}, {"limit", "1"}, {"name", "DB"}}));
    ASSERT_TRUE(events && events->has_value());
    EXPECT_EQ(nlohmann::json::parse(**events), nlohmann::json::parse(R"({
        "events": [{"kind": "disconnected", "id": "p1", "name": "db-7", "at": 1717000030000}], "historySince": null,
        "eventsSince": null})"));

    // In turn: a time that is no number, a valid time with peers that are not JSON, a time with a
    // fraction, and a limit of 1001, which is more than one call may ask for.
    const std::pair<const char*, nlohmann::json> refused[] = {
        {"save_kept_list", with({{"at", "soon"}, {"peers", "[]"}})},
        {"save_kept_list", with({{"at", "1"}, {"peers", "{"}})},
        {"peer_history", with({{"peer", "p1"}, {"from", "1.5"}, {"to", "2"}})},
        {"history_events", with({{"before", ""}, {"limit", "1001"}, {"name", ""}})},
    };
    for (const auto& [name, args] : refused) {
        auto answer = call(table, name, args);
        ASSERT_TRUE(answer && !answer->has_value()) << name << " " << args.dump();
    }

    const auto deleted = call(table, "delete_history", account);
    ASSERT_TRUE(deleted && deleted->has_value());
    // is_empty fails on a path that does not exist, so this requires the application's folder to
    // remain while the history inside it is gone.
    EXPECT_TRUE(std::filesystem::is_empty(state.path() / std::string(identity::identifier)));
}

// An answer the same as the one kept is not sent again: the renewal moves
// the kept list's time on and records the list the file keeps.
TEST_F(Dispatch, ARenewedKeptListIsRecordedFromItsFile) {
    const AccountFolders folders(services);
    const auto table = shell::command_table();
    const nlohmann::json account = AccountFolders::account;
    const auto with = AccountFolders::with;
    // A renewal brings a time but no peers, so without a kept list there is nothing to record, and
    // the call must fail rather than report success.
    const auto missing = call(table, "renew_kept_list", with({{"at", "1717000000000"}}));
    ASSERT_TRUE(missing && !missing->has_value());
    EXPECT_TRUE(missing->error().starts_with("No kept peer list to renew in ")) << missing->error();

    const auto saved = call(table, "save_kept_list",
                            with({{"at", "1717000000000"}, {"peers", R"([{"id":"p1","name":"db-7","connected":false}])"}}));
    ASSERT_TRUE(saved && saved->has_value());
    // Only the new time is sent. The peers recorded for it come from the file that the save above
    // wrote.
    const auto renewed = call(table, "renew_kept_list", with({{"at", "1717000020000"}}));
    ASSERT_TRUE(renewed && renewed->has_value()) << (renewed && !renewed->has_value() ? renewed->error() : "");
    EXPECT_EQ(**renewed, "null");

    const auto history =
        call(table, "peer_history", with({{"peer", "p1"}, {"from", "1717000000000"}, {"to", "1717000030000"}}));
    ASSERT_TRUE(history && history->has_value());
    // The save and the renewal 20000 later agree that the peer is offline, so the time between
    // them is one stretch. The last 10000 lie after the latest observation. Without the renewal's
    // record there would be no observation at 1717000020000 to carry the offline stretch that far.
    EXPECT_EQ(nlohmann::json::parse(**history)["stretches"], nlohmann::json::parse(R"([
        {"from": 1717000000000, "to": 1717000020000, "state": "offline"},
        {"from": 1717000020000, "to": 1717000030000, "state": "unobserved"}])"));
    const auto bad_time = call(table, "renew_kept_list", with({{"at", "later"}}));
    ASSERT_TRUE(bad_time && !bad_time->has_value());
}

TEST_F(Dispatch, AKeptListCallNamingAnAccountOutsideItsAlphabetIsRefused) {
    // A path separator, a space and a line break: each id holds at least one character that the
    // message does not list.
    for (std::string_view account : {"../x", "a b", "a\nb"}) {
        auto answer =
            call(shell::command_table(), "delete_kept_list", {{"apiUrl", "https://x.example"}, {"account", account}});
        ASSERT_TRUE(answer && !answer->has_value()) << account;
        EXPECT_EQ(answer->error(), "The account id must be 1 to 64 letters, digits, '_' or '-'");
    }
}

TEST_F(Dispatch, PeerActionsRefuseAHostileHostWhateverThePageChecked) {
    for (const char* command : {"open_ssh_in_terminal", "open_in_browser"}) {
        // ssh reads an argument that starts with '-' as an option, and ProxyCommand names a
        // command to run, so such a host must be refused before a program is started. The browser
        // command applies the same rule and gives the same text.
        auto answer = call(shell::command_table(), command, {{"host", "-oProxyCommand=touch /tmp/x"}});
        ASSERT_TRUE(answer && !answer->has_value()) << command;
        EXPECT_EQ(answer->error(), "The peer's DNS name starts with '-'");
    }
}

TEST_F(Dispatch, TheSshCommandChecksTheUserAndPortAgainBeforeLookingForATerminal) {
    // An empty port passes in the first row, and the user is then what gets refused. The third row
    // leaves the user out and still reaches the port check, so that argument is optional; when
    // given, it must be a string. 70000 is all digits but above 65535.
    const std::pair<nlohmann::json, std::string> cases[] = {
        {{{"host", "web-1"}, {"user", "-oProxyCommand=x"}, {"port", ""}},
         "The SSH user must start with a lower-case letter or '_'"},
        {{{"host", "web-1"}, {"user", "admin"}, {"port", "-p1"}}, "The SSH port must be a number from 1 to 65535"},
        {{{"host", "web-1"}, {"port", "70000"}}, "The SSH port must be a number from 1 to 65535"},
        {{{"host", "web-1"}, {"user", 22}}, "command open_ssh_in_terminal: argument `user` must be a string, not a number"},
    };
    for (const auto& [args, rejection] : cases) {
        SCOPED_TRACE(args.dump());
        auto answer = call(shell::command_table(), "open_ssh_in_terminal", args);
        ASSERT_TRUE(answer && !answer->has_value());
        // The whole text is compared. A search for a terminal would end in a different message or
        // start a program, so equality also shows that the checks come first.
        EXPECT_EQ(answer->error(), rejection);
    }
}

// find_terminal answers null for no terminal, and rejects for a refused
// $TERMINAL, so that the page leaves the action open and opening it says why.
TEST_F(Dispatch, TheTerminalCommandsTellNoTerminalFromARefusedTerminalVariable) {
    // As the only PATH it makes sure that no terminal is found, whatever the machine has
    // installed.
    const test_support::TemporaryDirectory empty_path;
    const struct {
        const char* name;
        std::optional<std::string> terminal;
        bool found_rejects;  // otherwise find_terminal answers null
        std::string rejection;
    } cases[] = {
        {"none", std::nullopt, false, "No terminal found"},
        {"a relative $TERMINAL", "bin/term -x", true, "TERMINAL names a relative program: bin/term"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Set anew for each row, since it refers to the row's own TERMINAL value.
        services.environment = [&](std::string_view name) -> std::optional<std::string> {
            if (name == "PATH") return empty_path.path().string();
            if (name == "TERMINAL") return row.terminal;
            return std::nullopt;
        };
        auto found = call(shell::command_table(), "find_terminal", nlohmann::json::object());
        ASSERT_TRUE(found);
        if (row.found_rejects) {
            ASSERT_FALSE(found->has_value());
            EXPECT_EQ(found->error(), row.rejection);
        } else {
            ASSERT_TRUE(found->has_value()) << found->error();
            EXPECT_EQ(**found, "null");
        }
        // Opening rejects in both rows, with the reason that find_terminal either gave itself or
        // left out by answering null.
        auto opened = call(shell::command_table(), "open_ssh_in_terminal", {{"host", "web-1"}});
        ASSERT_TRUE(opened && !opened->has_value());
        EXPECT_EQ(opened->error(), row.rejection);
    }
}

TEST_F(Dispatch, TheDesktopColorSchemeIsTheDesktopsAnswerOrARejectionWithoutOne) {
    // No callback is set yet, which stands for a desktop that offers no setting. The command must
    // reject and not fall back to a scheme of its own.
    auto without = call(shell::command_table(), "desktop_color_scheme", nlohmann::json::object());
    ASSERT_TRUE(without && !without->has_value());
    EXPECT_EQ(without->error(), "The desktop's colour scheme is not available");

    // The callback is given the reply itself and may answer in its own time. What it resolves with
    // must arrive unchanged, so it has to be JSON text, quotes included.
    services.desktop_color_scheme = [](framework::Reply reply) { reply.resolve(R"("light")"); };
    auto with = call(shell::command_table(), "desktop_color_scheme", nlohmann::json::object());
    ASSERT_TRUE(with && with->has_value());
    EXPECT_EQ(**with, R"("light")");
}

// "About" names the user's own folders, as the stores find them, and the build's identity.
TEST_F(Dispatch, AboutNamesTheVersionAndWhereTheSettingsAndTheKeptListsAre) {
    // `settings` also decides how the row is judged: when it is empty the call must be refused,
    // and `kept_lists` then holds the rejection and not a folder.
    struct Case {
        const char* name;
        std::optional<std::string> data_home;
        std::optional<std::string> cache_home;
        const char* settings_file;
        std::string settings;    // empty: refused
        std::string kept_lists;  // else the rejection
    };
    const Case cases[] = {
        {"the XDG folders", "/data", "/cache", "settings.json", "/data/com.quendal.velmora-clients/settings.json",
         "/cache/com.quendal.velmora-clients"},
        {"the home's defaults", std::nullopt, std::nullopt, "settings.json",
         "/home/u/.local/share/com.quendal.velmora-clients/settings.json",
         "/home/u/.cache/com.quendal.velmora-clients"},
        {"a file outside the data folder", "/data", "/cache", "../x.json", "",
         "The settings store path must not contain \"..\": ../x.json"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // HOME is set in each row, yet the first row must not use it: the XDG variables win, and
        // the home's defaults apply only when they are unset.
        services.environment = [&row](std::string_view name) -> std::optional<std::string> {
            if (name == "XDG_DATA_HOME") return row.data_home;
            if (name == "XDG_CACHE_HOME") return row.cache_home;
            if (name == "HOME") return "/home/u";
            return std::nullopt;
        };
        auto answer = call(shell::command_table(), "app_about", {{"settingsFile", row.settings_file}});
        ASSERT_TRUE(answer);
        if (row.settings.empty()) {
            ASSERT_FALSE(answer->has_value());
            EXPECT_EQ(answer->error(), row.kept_lists);
            continue;
        }
        ASSERT_TRUE(answer->has_value()) << answer->error();
        // Parsed before comparing, so the order of the keys is free, but a key too many or too few
        // fails the row.
        EXPECT_EQ(nlohmann::json::parse(**answer), (nlohmann::json{{"version", identity::version},
                                                                   {"license", "MIT"},
                                                                   {"homepage", "https://velmora.io/clients"},
                                                                   {"settings", row.settings},
                                                                   {"keptLists", row.kept_lists}}));
    }
}

TEST_F(Dispatch, WithoutNotificationsANotificationRejectsWithAText) {
    // Both arguments are valid, so the rejection comes from the missing notification service and
    // not from the argument check.
    auto answer = call(shell::command_table(), "show_notification", {{"summary", "web-1 disconnected"}, {"body", ""}});
    ASSERT_TRUE(answer && !answer->has_value());
    EXPECT_EQ(answer->error(), "Desktop notifications are not available");
}

TEST_F(Dispatch, ServerNameNeedsATokenButIgnoresIt) {
    // The token is listed as an argument of this command and is therefore required, even though
    // the name comes from the URL.
    auto missing = call(shell::command_table(), "get_server_name", {{"apiUrl", "https://x.example"}});
    ASSERT_TRUE(missing && !missing->has_value());
    auto with_token = call(shell::command_table(), "get_server_name", {{"apiUrl", "x.example:8080"}, {"token", "t"}});
    ASSERT_TRUE(with_token && with_token->has_value());
    // The URL has no scheme and names a port; the answer is the bare host, as a quoted JSON
    // string.
    EXPECT_EQ(**with_token, "\"x.example\"");
}

TEST_F(Dispatch, ABadArgumentSendsNoRequest) {
    // A token-less test_connection to an address nobody listens on answers at
    // once with the argument text, not with a connection error.
    auto answer = call(shell::command_table(), "test_connection", {{"apiUrl", "http://127.0.0.1:9"}});
    ASSERT_TRUE(answer && !answer->has_value());
    // Had a request been tried, the text would speak of an error sending it, as in the test with
    // the closed port.
    EXPECT_NE(answer->error().find("`token` is missing"), std::string::npos);
}

}  // namespace
