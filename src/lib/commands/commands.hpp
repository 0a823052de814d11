#pragma once
// The command table behind the bridge and the dispatch into it.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "file_export/export_file.hpp"
#include "framework/core/invocation.hpp"
#include "framework/core/runtime.hpp"
#include "history/history.hpp"
#include "lib/quick_menu/tray_health.hpp"
#include "lib/quick_menu/tray_summary.hpp"
#include "platform/environment.hpp"

namespace velmora {
class HttpEngine;
}
namespace desktop_notifications {
class DesktopNotifications;
}

namespace shell {

/// The file chosen to save to, none when the user cancelled, or why nothing could be asked.
using SaveChoice = std::expected<std::optional<std::filesystem::path>, std::string>;
using SaveChosen = std::move_only_function<void(SaveChoice choice)>;

/// What command bodies reach beyond their arguments; lives as long as the process.
struct CommandServices {
    velmora::HttpEngine& http;
    /// The workers of the bodies that wait on a desktop service (see Lane),
    /// one thread each: a keyring waiting on its unlock prompt or a
    /// notification service that never answers holds its own worker, never
    /// the shared pool that HTTP completions and every other command need.
    framework::Runtime& keyring_worker;
    framework::Runtime& notification_worker;
    /// Takes the account's summary for the tray (none once signed out). Called
    /// on a runtime worker, in the order the page's calls were answered.
    std::function<void(std::optional<quick_menu::TraySummary>)> show_tray_summary = [](auto) {};
    /// Takes how the account shown fares, for the tray's title and attention
    /// state. Called on a runtime worker, in the order the page's calls were answered.
    std::function<void(quick_menu::TrayHealth)> show_tray_health = [](auto) {};
    /// Null where nothing shows notifications: `show_notification` then rejects.
    const desktop_notifications::DesktopNotifications* notifications = nullptr;
    /// Opens `uri` with the desktop's handler for its scheme (on the main
    /// thread) and answers `reply`. Rejects where there is no desktop.
    std::function<void(std::string uri, framework::Reply reply)> open_uri = [](std::string, framework::Reply reply) {
        reply.reject("Opening addresses is not available");
    };
    /// Answers "dark" or "light" as the desktop asks, and tells the page of
    /// later changes. Rejects where there is no desktop.
    std::function<void(framework::Reply reply)> desktop_color_scheme = [](framework::Reply reply) {
        reply.reject("The desktop's colour scheme is not available");
    };
    /// Asks the user where to save an export, starting from `offer`, and
    /// returns at once; `chosen` runs once with the file, none when the user
    /// cancelled, or why nothing could be asked. Off the main thread: it
    /// writes the file.
    std::function<void(file_export::SaveOffer offer, SaveChosen chosen)> choose_save_path =
        [](file_export::SaveOffer, SaveChosen chosen) {
            chosen(std::unexpected(std::string("Saving files is not available")));
        };
    /// The environment the terminal and the kept lists' folder are looked up in.
    platform::EnvironmentLookup environment = platform::process_environment;
    /// The accounts' histories: what each account's next answer is compared
    /// with, and one writer at a time per file.
    std::shared_ptr<history::HistoryStore> history = std::make_shared<history::HistoryStore>();
};

/// Runs on a runtime worker with the argument texts in table order. Answers
/// `reply` once, now or later (by moving it on); if it throws instead, the call
/// rejects with the exception's text.
using CommandBody = void (*)(const CommandServices& services, std::vector<std::string> arguments,
                             framework::Reply& reply);

/// Where a command's body runs.
enum class Lane {
    /// The runtime given to dispatch_command: for bodies that do not wait on another process.
    shared,
    /// CommandServices::keyring_worker: Secret Service calls, which wait as
    /// long as an unlock prompt does (each method call up to D-Bus's 25 s).
    keyring,
    /// CommandServices::notification_worker: calls to the notification
    /// service, each cut off at its answer limit.
    notifications,
};

struct Command {
    std::string_view name;
    /// The arguments' names, in order; a name ending in '?' may be left out.
    std::span<const std::string_view> arguments;
    CommandBody body;
    Lane lane = Lane::shared;
};

/// The application's commands.
std::span<const Command> command_table();

/// The texts of `command`'s arguments, in order, moved out of `args`, or the
/// rejection text that names the argument, the command and the reason. An
/// optional argument left out is "". Other keys are ignored.
std::expected<std::vector<std::string>, std::string> take_arguments(const Command& command, nlohmann::json args);

/// Compares the name byte for byte with the table. On a match, moves the
/// invocation into a task on the command's lane (`runtime` for the shared
/// one) and returns true at once; otherwise leaves it untouched and returns false.
bool dispatch_command(std::span<const Command> table, const CommandServices& services, framework::Runtime& runtime,
                      framework::Invocation& invocation);

}  // namespace shell
