// velmora-command NAME 'JSON-ARGS'
// Runs one invocation through the command table, its argument checks and the
// runtime, as the page's call would; prints the success value as compact JSON
// on standard output (exit 0) or the error text on standard error (exit 1).

#include <cstdio>
#include <future>
#include <string>

#include "desktop_notifications/desktop_notifications.hpp"
#include "lib/commands/commands.hpp"
#include "velmora/api/http_engine.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: velmora-command NAME ['JSON-ARGS']\n");
        return 2;
    }
    auto args = nlohmann::json::parse(argc == 3 ? argv[2] : "{}", nullptr, /*allow_exceptions=*/false);
    if (!args.is_object()) {
        std::fprintf(stderr, "the arguments must be a JSON object\n");
        return 2;
    }

    velmora::HttpEngine http;
    const desktop_notifications::DesktopNotifications notifications;
    framework::Runtime runtime;
    framework::Runtime keyring_worker(1);
    framework::Runtime notification_worker(1);
    const shell::CommandServices services{.http = http,
                                          .keyring_worker = keyring_worker,
                                          .notification_worker = notification_worker,
                                          .notifications = &notifications};

    std::promise<framework::Answer> answered;
    framework::Invocation invocation{argv[1], std::move(args), framework::Reply([&](framework::Answer answer) {
                                         answered.set_value(std::move(answer));
                                     })};
    if (!shell::dispatch_command(shell::command_table(), services, runtime, invocation))
        invocation.reply.reject("Command " + invocation.command + " not found");

    const framework::Answer answer = answered.get_future().get();
    if (!answer) {
        std::fprintf(stderr, "%s\n", answer.error().c_str());
        return 1;
    }
    std::printf("%s\n", answer->c_str());
    return 0;
}
