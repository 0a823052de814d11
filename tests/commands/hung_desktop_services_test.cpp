// The application's command table while the desktop's services hang. Run in
// tests/support/desktop-session (a private bus that starts no services), where
// tests/support/unanswering_service.py owns the notification service's and the
// secret service's names and answers nothing; outside it the test skips.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "desktop_notifications/desktop_notifications.hpp"
#include "lib/commands/commands.hpp"
#include "velmora/api/http_engine.hpp"
#include "velmora/http_test_server.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// unanswering_service.py for the names given, from its "ready" until the test ends.
class UnansweringService {
public:
    explicit UnansweringService(std::vector<std::string> names) {
        std::vector<std::string> arguments{"/usr/bin/python3", VELMORA_UNANSWERING_SERVICE};
        arguments.insert(arguments.end(), names.begin(), names.end());
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        int input[2], output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        const int spawned = ::posix_spawn(&m_child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        if (spawned != 0) {
            m_child = 0;
            ::close(output[0]);
            return;
        }
        std::FILE* lines = ::fdopen(output[0], "r");
        char line[256] = {};
        m_ready = std::fgets(line, sizeof line, lines) != nullptr && std::string(line) == "ready\n";
        std::fclose(lines);
    }
    UnansweringService(const UnansweringService&) = delete;
    UnansweringService& operator=(const UnansweringService&) = delete;
    ~UnansweringService() {
        if (m_input >= 0) ::close(m_input);  // it ends when its input closes
        if (m_child > 0) ::waitpid(m_child, nullptr, 0);
    }

    bool ready() const { return m_ready; }

private:
    pid_t m_child = 0;
    int m_input = -1;
    bool m_ready = false;
};

struct Call {
    std::future<framework::Answer> answer;
    Clock::time_point sent;
};

Call dispatch(const shell::CommandServices& services, framework::Runtime& shared, std::string name,
              nlohmann::json args) {
    auto answered = std::make_shared<std::promise<framework::Answer>>();
    Call call{answered->get_future(), Clock::now()};
    framework::Invocation invocation{
        std::move(name), std::move(args),
        framework::Reply([answered](framework::Answer answer) { answered->set_value(std::move(answer)); })};
    if (!shell::dispatch_command(shell::command_table(), services, shared, invocation))
        ADD_FAILURE() << "no command " << invocation.command;
    return call;
}

/// Waits up to `limit` for the call's answer; its rejection text and how long after sending it came.
std::pair<std::string, Clock::duration> rejection(Call& call, Clock::duration limit) {
    if (call.answer.wait_for(limit) != std::future_status::ready) return {"(no answer)", limit};
    const auto after = Clock::now() - call.sent;
    auto answer = call.answer.get();
    return {answer ? "(resolved: " + *answer + ")" : answer.error(), after};
}

TEST(HungDesktopServices, RefreshesGoOnAndTheHungCallsAreRejectedOnceTheirLimitsPass) {
    const char* private_bus = std::getenv("VELMORA_TEST_SESSION_BUS");
    if (private_bus == nullptr || std::string(private_bus) != "1")
        GTEST_SKIP() << "run through tests/support/desktop-session";
    UnansweringService hung({"org.freedesktop.Notifications", "org.freedesktop.secrets"});
    ASSERT_TRUE(hung.ready());

    velmora::testing::HttpTestServer api;
    api.routes().Get("/api/peers", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"([{"id":"p1","name":"web-1","connected":true}])", "application/json");
    });
    api.start();

    // The shared pool as small as the application's on a two-core machine,
    // with the completions on it as in the application.
    framework::Runtime shared(2);
    framework::Runtime keyring_worker(1);
    framework::Runtime notification_worker(1);
    velmora::HttpEngine http(
        velmora::HttpEngineOptions{.executor = [&shared](velmora::HttpJob job) { shared.spawn(std::move(job)); }});
    const desktop_notifications::DesktopNotifications notifications;
    const shell::CommandServices services{.http = http,
                                          .keyring_worker = keyring_worker,
                                          .notification_worker = notification_worker,
                                          .notifications = &notifications};

    // More hung calls than the shared pool has workers.
    const nlohmann::json notification{{"summary", "web-1 disconnected"}, {"body", ""}};
    Call first_notification = dispatch(services, shared, "show_notification", notification);
    Call second_notification = dispatch(services, shared, "show_notification", notification);
    Call keyring = dispatch(services, shared, "load_token", {{"apiUrl", api.base_url()}});

    // Refreshes answer in their usual time (milliseconds on loopback) meanwhile.
    for (int refresh = 0; refresh < 5; ++refresh) {
        SCOPED_TRACE("refresh " + std::to_string(refresh));
        Call call =
            dispatch(services, shared, "fetch_peers", {{"apiUrl", api.base_url()}, {"token", "vmp_hung_services"}});
        ASSERT_EQ(call.answer.wait_for(2s), std::future_status::ready) << "the refresh waited on a hung service";
        const auto answer = call.answer.get();
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_NE(answer->find("web-1"), std::string::npos) << *answer;
        std::this_thread::sleep_for(500ms);
    }

    // Each notification is rejected at its limit, one after the other on their one worker.
    const std::string too_late = "The desktop's notification service did not answer within 5 s";
    const auto [first_text, first_after] = rejection(first_notification, 20s);
    EXPECT_EQ(first_text, too_late);
    EXPECT_GE(first_after, 5s);
    EXPECT_LT(first_after, 8s);
    const auto [second_text, second_after] = rejection(second_notification, 20s);
    EXPECT_EQ(second_text, too_late);
    EXPECT_GE(second_after, 10s);
    EXPECT_LT(second_after, 16s);

    // The keyring call has no limit of ours (an unlock prompt may be waiting on
    // the user): libsecret's method calls each wait D-Bus's 25 s.
    const auto [keyring_text, keyring_after] = rejection(keyring, 120s);
    EXPECT_EQ(keyring_text, "Could not read the access token from the desktop's secret store: Timeout was reached");
    EXPECT_GE(keyring_after, 25s);

    // And the shared pool is as free as before.
    Call last = dispatch(services, shared, "fetch_peers", {{"apiUrl", api.base_url()}, {"token", "t"}});
    ASSERT_EQ(last.answer.wait_for(2s), std::future_status::ready);
}

}  // namespace
