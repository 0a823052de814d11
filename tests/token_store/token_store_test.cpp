// Run through tests/support/desktop-session --keyring (a real gnome-keyring on
// a private bus) or tests/support/desktop-session (a private bus with no secret
// service); outside them the tests skip, so they never touch the user's keyring.

#include "token_store/token_store.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

extern char** environ;

namespace {

// An unset variable counts as no match, and the whole value must be equal: "1" matches, "10" does
// not.
bool environment_is(const char* name, std::string_view value) {
    const char* found = std::getenv(name);
    return found != nullptr && value == found;
}

// `status` is the exit code, or -1 when the program could not be started or did not exit normally.
// `text` is its standard output, unchanged.
struct Output {
    int status;
    std::string text;
};

/// Runs a program (found on PATH) and collects its standard output.
Output run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // posix_spawnp wants char* but does not change the strings. The pointers lead into
    // `arguments`, which outlives the call. No shell is involved, so quotes, spaces and "$HOME"
    // reach the program as they stand.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return {-1, ""};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    // secret-tool writes the attributes it finds to standard error; keep the log clean.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    std::string text;
    char buffer[4096];
    // read returns 0 only when no write end is open any more, which is why the parent's was closed
    // above; otherwise this loop would not end. Reading comes before waitpid because a child that
    // fills the pipe would block, and waiting for it first would hang both.
    for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, count);
    ::close(pipe_ends[0]);
    // Checked only after the pipe has been closed, so a failed start leaks no descriptor. There is
    // no child to wait for then.
    if (spawned != 0) return {-1, ""};
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Has to equal the attribute the token store gives its items, or secret-tool would find none of
// them.
constexpr const char* application = "com.quendal.velmora-clients";

/// What another Secret Service client finds under the two attributes.
Output lookup_with_secret_tool(const std::string& api_url) {
    return run({"secret-tool", "lookup", "application", application, "api_url", api_url});
}

/// The stored token, failing the test when the secret store fails.
std::optional<std::string> loaded(const std::string& api_url) {
    auto token = token_store::load_token(api_url);
    // The result has two layers: an outer error when the secret store fails, and an inner nullopt
    // when there is no token. After a failure this also returns nullopt, but the test has already
    // been marked as failed, so an expected nullopt cannot hide it.
    if (!token) {
        ADD_FAILURE() << token.error();
        return std::nullopt;
    }
    return *token;
}

// Nothing here empties the keyring between tests, and some leave items behind, so each test uses
// URLs of its own. A new test should do the same, or an expectation that no token is stored yet
// may meet another test's item.
class TokenStoreWithKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp also keeps the test body from running, so no token call is made
        // without the test keyring.
        if (!environment_is("VELMORA_TEST_KEYRING", "1"))
            GTEST_SKIP() << "run through tests/support/desktop-session --keyring";
    }
};

TEST_F(TokenStoreWithKeyring, StoresReplacesLoadsAndDeletes) {
    const std::string url = "https://api.example.com";

    EXPECT_EQ(loaded(url), std::nullopt);

    { auto s = token_store::store_token(url, "first-token"); ASSERT_TRUE(s.has_value()) << s.error(); }
    EXPECT_EQ(loaded(url), "first-token");
    EXPECT_EQ(lookup_with_secret_tool(url).text, "first-token");

    ASSERT_TRUE(token_store::store_token(url, "second-token").has_value());
    EXPECT_EQ(loaded(url), "second-token");
    const auto items = run({"secret-tool", "search", "--all", "application", application, "api_url", url});
    EXPECT_EQ(items.text.find("second-token"), items.text.rfind("second-token"))
        << "one item, replaced: " << items.text;
    // The newline at the end of the expected text pins where the label stops: right after the URL,
    // with nothing added.
    EXPECT_NE(items.text.find("label = Velmora Clients access token for https://api.example.com\n"), std::string::npos)
        << items.text;

    ASSERT_TRUE(token_store::delete_token(url).has_value());
    EXPECT_EQ(loaded(url), std::nullopt);
    // secret-tool answers a look-up that matches nothing with a non-zero exit status.
    EXPECT_NE(lookup_with_secret_tool(url).status, 0) << "the item is gone for other clients too";

    const auto again = token_store::delete_token(url);
    // The message calls error() only when the expectation fails, which is when there is an error
    // to show.
    EXPECT_TRUE(again.has_value()) << "deleting what is not there is no error: " << again.error();
}

TEST_F(TokenStoreWithKeyring, EachUrlExactlyAsGivenHasItsOwnItem) {
    struct Row {
        const char* name;
        std::string url;
        std::string token;
    };
    const Row rows[] = {
        {"plain", "https://velmora.example", "plain-token"},
        {"trailing slash is another URL", "https://velmora.example/", "slash-token"},
        {"special characters", "https://user:p%40ss@h\xC3\xA9st.example:8443/a b/?q=1&r=\"x\"#frag'", "special-token"},
        {"unicode and quotes in the token", "https://tokens.example", "t\xC3\xB6k\xE2\x82\xAC\"n' \\ $HOME"},
        {"long token", "https://long.example", std::string(4096, 'k')},
    };
    // Stores every row before reading one back, so a URL that was normalised shows up as an
    // overwritten token. If the trailing slash were dropped, the "plain" row would read
    // "slash-token".
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(token_store::store_token(row.url, row.token).has_value());
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(loaded(row.url), row.token);
        EXPECT_EQ(lookup_with_secret_tool(row.url).text, row.token);
    }
    // The two URLs differ by the slash alone, the pair in the table that a loose match would
    // confuse most easily.
    ASSERT_TRUE(token_store::delete_token(rows[0].url).has_value());
    EXPECT_EQ(loaded(rows[1].url), rows[1].token) << "deleting one URL's token leaves the others";
}

TEST_F(TokenStoreWithKeyring, ANulInTheUrlIsRefusedRatherThanCut) {
    const std::string url("https://a.example\0evil", 22);
    const auto stored = token_store::store_token(url, "token");
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(stored.error(), "The API URL must not contain a NUL character");
    // Had the URL been cut at the NUL, the token would now stand under this shorter one.
    EXPECT_NE(lookup_with_secret_tool("https://a.example").status, 0);
}

// Two accounts at one URL: the first account's item has the two attributes,
// the second's an account attribute too, and the Secret Service would match
// both for the first account's attributes.
TEST_F(TokenStoreWithKeyring, TwoAccountsAtOneUrlEachKeepTheirOwnItem) {
    const std::string url = "https://shared.example.com";
    // Does for a further account what `loaded` does for the first: a failure of the secret store
    // fails the test, and a missing token comes back as nullopt.
    const auto account_token = [&](std::string_view account) -> std::optional<std::string> {
        auto token = token_store::load_account_token(url, account);
        if (!token) ADD_FAILURE() << token.error();
        return token ? *token : std::nullopt;
    };

    // The further account first: a first account's look-up must not find it.
    ASSERT_TRUE(token_store::store_account_token(url, "a2", "second-account").has_value());
    EXPECT_EQ(loaded(url), std::nullopt);
    EXPECT_EQ(account_token("a2"), "second-account");
    EXPECT_EQ(account_token("a3"), std::nullopt);

    ASSERT_TRUE(token_store::store_token(url, "first-account").has_value());
    // Renewing while a2's item exists is the hard case: the store must replace the first account's
    // own item although the two shared attributes fit both.
    ASSERT_TRUE(token_store::store_token(url, "first-account, renewed").has_value());
    EXPECT_EQ(loaded(url), "first-account, renewed");
    EXPECT_EQ(account_token("a2"), "second-account") << "storing the first account's token replaced the second's";
    const auto items = run({"secret-tool", "search", "--all", "application", application, "api_url", url});
    // Both tokens stored for the first account begin with "first-account". An old item left beside
    // the renewed one would make the text occur twice, and find and rfind would then give
    // different positions.
    EXPECT_EQ(items.text.find("first-account"), items.text.rfind("first-account")) << items.text;

    ASSERT_TRUE(token_store::delete_token(url).has_value());
    EXPECT_EQ(loaded(url), std::nullopt);
    EXPECT_EQ(account_token("a2"), "second-account") << "deleting the first account's token took the second's";

    // Puts the first account's token back so that deletion is tested in the other direction too:
    // a2's goes and the first one has to stay.
    ASSERT_TRUE(token_store::store_token(url, "first-account").has_value());
    ASSERT_TRUE(token_store::delete_account_token(url, "a2").has_value());
    EXPECT_EQ(account_token("a2"), std::nullopt);
    EXPECT_EQ(loaded(url), "first-account") << "deleting the second account's token took the first's";
}

TEST_F(TokenStoreWithKeyring, AnAccountIdOutsideItsAlphabetIsRefused) {
    for (std::string_view account : std::initializer_list<std::string_view>{"", "a b", "a/b", "\u00e9", "a\nb", std::string_view("a\0b", 3)}) {
        SCOPED_TRACE(account);
        const auto stored = token_store::store_account_token("https://x.example", account, "t");
        ASSERT_FALSE(stored.has_value());
        EXPECT_EQ(stored.error(), "The account id must be 1 to 64 letters, digits, '_' or '-'");
        // has_value() on the outer result tells a refusal from "no token": a look-up that merely
        // found nothing would make it true.
        EXPECT_FALSE(token_store::load_account_token("https://x.example", account).has_value());
        EXPECT_FALSE(token_store::delete_account_token("https://x.example", account).has_value());
    }
    // The two sides of the length limit: 65 characters are refused and 64 are accepted. The
    // accepted one is really stored and stays in the keyring after the test.
    EXPECT_FALSE(token_store::store_account_token("https://x.example", std::string(65, 'a'), "t").has_value());
    EXPECT_TRUE(token_store::store_account_token("https://x.example", std::string(64, 'a'), "t").has_value());
}

class TokenStoreWithoutSecretService : public ::testing::Test {
protected:
    void SetUp() override {
        // Both variables are asked because this needs the private bus without a keyring on it;
        // where a keyring runs, the operations would succeed.
        if (!environment_is("VELMORA_TEST_SESSION_BUS", "1") || environment_is("VELMORA_TEST_KEYRING", "1")) {
            GTEST_SKIP() << "run through tests/support/desktop-session";
        }
    }
};

TEST_F(TokenStoreWithoutSecretService, EveryOperationFailsWithAClearTextAndWritesNothing) {
    const std::string token = "very-secret-token-7f3a";
    const std::string url = "https://api.example.com";

    // All three operations run before the first assertion, so one that wrongly succeeds does not
    // keep the others from being tried.
    const auto stored = token_store::store_token(url, token);
    const auto read = token_store::load_token(url);
    const auto deleted = token_store::delete_token(url);

    ASSERT_FALSE(stored.has_value());
    ASSERT_FALSE(read.has_value());
    ASSERT_FALSE(deleted.has_value());
    // Built after the assertions above because error() is meant for a failed result; the ASSERTs
    // leave the test before a successful one gets here.
    const std::pair<const char*, std::string> errors[] = {
        {"Could not store the access token in the desktop's secret store: ", stored.error()},
        {"Could not read the access token from the desktop's secret store: ", read.error()},
        {"Could not remove the access token from the desktop's secret store: ", deleted.error()},
    };
    for (const auto& [start, error] : errors) {
        SCOPED_TRACE(error);
        // In plain words, not D-Bus's "not provided by any .service files".
        EXPECT_EQ(error, std::string(start) + "it is not running");
    }

    // Needs HOME to be set and to hold no regular file beforehand, as one that was already there
    // would fail the test too. This would catch a token put into a file as a fallback.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::getenv("HOME"))) {
        EXPECT_FALSE(entry.is_regular_file()) << "written: " << entry.path();
    }
}

/// tests/support/locked_secret_service.py on the bus, holding a locked item
/// for the first account at `url` and one for the account "work".
class TokenStoreWithLockedKeyring : public ::testing::Test {
protected:
    static constexpr const char* url = "https://api.example.com";

    void SetUp() override {
        if (!environment_is("VELMORA_TEST_SESSION_BUS", "1") || environment_is("VELMORA_TEST_KEYRING", "1")) {
            GTEST_SKIP() << "run through tests/support/desktop-session";
        }
        // Describes one item as attribute=value pairs joined by commas. The second description is
        // the first with ",account=work" added, so the two items differ only in that attribute.
        const std::string first = std::string("application=") + application + ",api_url=" + url;
        const std::string work = first + ",account=work";
        GError* error = nullptr;
        // Both pipes are needed: prompts() asks its question through standard input, and line()
        // reads the answers from standard output. The nullptr ends the argument list.
        m_service = g_subprocess_new(
            static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE), &error,
            "/usr/bin/python3", VELMORA_LOCKED_SECRET_SERVICE, first.c_str(), work.c_str(), nullptr);
        ASSERT_NE(m_service, nullptr) << error->message;
        m_output = g_data_input_stream_new(g_subprocess_get_stdout_pipe(m_service));
        // Blocks until the service says it is ready. A token read sent earlier might find no
        // secret service on the bus and fail for the wrong reason.
        ASSERT_EQ(line(), "ready");
    }

    // GoogleTest calls this even when SetUp skipped or failed, so either pointer may still be
    // null. Waiting after the forced exit makes sure that the old service has ended before another
    // test starts its own.
    void TearDown() override {
        if (m_output) g_object_unref(m_output);
        if (m_service) {
            g_subprocess_force_exit(m_service);
            g_subprocess_wait(m_service, nullptr, nullptr);
            g_object_unref(m_service);
        }
    }

    std::string line() {
        gsize length = 0;
        char* text = g_data_input_stream_read_line(m_output, &length, nullptr, nullptr);
        // The end of the output becomes a readable text, not an empty string, so a service that
        // died shows as such in the failure message of the caller.
        std::string result = text ? std::string(text, length) : std::string("(end of output)");
        g_free(text);
        return result;
    }

    /// How many unlock prompts the service has shown, "prompt" lines read past.
    int prompts() {
        constexpr std::string_view ask = "prompts\n";
        g_output_stream_write_all(g_subprocess_get_stdin_pipe(m_service), ask.data(), ask.size(), nullptr, nullptr,
                                  nullptr);
        // The service writes a "prompt" line of its own accord for each prompt, and those lie
        // unread before the answer. After two prompts the lines are "prompt", "prompt", "prompts
        // 2"; the first two are passed over, and substr(8) cuts "prompts " off the third and
        // leaves "2". Any other line, the end of the output included, fails the test and ends the
        // loop.
        for (std::string answer = line();; answer = line()) {
            if (answer.starts_with("prompts ")) return std::stoi(answer.substr(8));
            if (answer != "prompt") {
                ADD_FAILURE() << answer;
                return -1;
            }
        }
    }

    GSubprocess* m_service = nullptr;
    GDataInputStream* m_output = nullptr;
};

TEST_F(TokenStoreWithLockedKeyring, AnUnlockRefusedFailsTheReadAndIsNeverReadAsNoToken) {
    const auto first = token_store::load_token(url);
    const auto further = token_store::load_account_token(url, "work");
    // Nothing matches: there is nothing to unlock, and no one is asked.
    const auto none = token_store::load_account_token(url, "home");

    // Holds pointers to the two results, so the loop can check both without copying them.
    const std::pair<const char*, const decltype(first)*> refusals[] = {{"the first account", &first},
                                                                        {"a further account", &further}};
    for (const auto& [name, read] : refusals) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(read->has_value()) << "a locked item read as a token or as none";
        EXPECT_EQ(read->error(), "Could not read the access token from the desktop's secret store: the keyring stayed locked");
    }
    // The outer result must hold a value here: finding no item is a successful read with no token,
    // unlike the two refusals above.
    ASSERT_TRUE(none.has_value()) << none.error();
    EXPECT_EQ(*none, std::nullopt);
    // Asked after all three reads, so the count of 2 also shows that the look-up for "home" caused
    // no prompt.
    EXPECT_EQ(prompts(), 2) << "one prompt for each read of a locked item";
}

}  // namespace
