#pragma once
// The command table behind the bridge and the dispatch into it.

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/invocation.hpp"
#include "framework/core/runtime.hpp"
#include "lib/quick_menu/tray_summary.hpp"
#include "platform/environment.hpp"

namespace velmora {
class HttpEngine;
}
namespace desktop_notifications {
class DesktopNotifications;
}

namespace shell {

/// What command bodies reach beyond their arguments; lives as long as the process.
struct CommandServices {
    velmora::HttpEngine& http;
    /// Takes the account's summary for the tray (none once signed out). Called
    /// on a runtime worker, in the order the page's calls were answered.
    std::function<void(std::optional<quick_menu::TraySummary>)> show_tray_summary = [](auto) {};
    /// Null where nothing shows notifications: `show_notification` then rejects.
    const desktop_notifications::DesktopNotifications* notifications = nullptr;
    /// Opens `uri` with the desktop's handler for its scheme (on the main
    /// thread) and answers `reply`. Rejects where there is no desktop.
    std::function<void(std::string uri, framework::Reply reply)> open_uri = [](std::string, framework::Reply reply) {
        reply.reject("Opening addresses is not available");
    };
    /// The environment the terminal is looked up in.
    platform::EnvironmentLookup environment = platform::process_environment;
};

/// Runs on a runtime worker with the argument texts in table order. Answers
/// `reply` once, now or later (by moving it on); if it throws instead, the call
/// rejects with the exception's text.
using CommandBody = void (*)(const CommandServices& services, std::vector<std::string> arguments,
                             framework::Reply& reply);

struct Command {
    std::string_view name;
    std::span<const std::string_view> arguments;
    CommandBody body;
};

/// The application's commands.
std::span<const Command> command_table();

/// The texts of `command`'s arguments, in order, or the rejection text that
/// names the argument, the command and the reason. Other keys are ignored.
std::expected<std::vector<std::string>, std::string> take_arguments(const Command& command, const nlohmann::json& args);

/// Compares the name byte for byte with the table. On a match, moves the
/// invocation into a runtime task and returns true at once; otherwise leaves
/// it untouched and returns false.
bool dispatch_command(std::span<const Command> table, const CommandServices& services, framework::Runtime& runtime,
                      framework::Invocation& invocation);

}  // namespace shell
