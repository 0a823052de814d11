#pragma once
// The desktop shell: starts the application and keeps its tray and window rules.

#include <filesystem>
#include <optional>
#include <string_view>

#include "framework/app.hpp"
#include "framework/tray/tray.hpp"

namespace shell {

/// The window that shows the page.
inline constexpr std::string_view main_window_label = "main";

/// Builds and runs the application; ends the process from inside the event loop.
[[noreturn]] void run();

/// The same application, with WebKit automation allowed (test builds only).
/// `save_dialog_answer`, where given, answers every save dialog without
/// showing one, so that the tests can drive an export.
[[noreturn]] void run_for_automation(std::optional<std::filesystem::path> save_dialog_answer);

class TrayMenuController;

/// Builds the tray icon with its "Show"/"Quit" menu, which `quick_menu` then
/// keeps in step with the account; runs once the window "main" exists.
std::expected<void, std::string> setup_tray(framework::AppHandle& app, TrayMenuController& quick_menu);

/// "quit" ends the process with status 0, "show" reveals the window.
void on_tray_menu(framework::AppHandle& app, std::string_view item_id);

/// Only the release of a left single click reveals the window.
void on_tray_click(framework::AppHandle& app, const framework::TrayIconEvent& event);

/// Turns a close request into hiding the window (or minimising it while no tray shows the icon).
void hide_on_close(framework::AppHandle& app, framework::Window& window, const framework::WindowEvent& event);

/// Shows, unminimises and focuses the window "main", each request made even if the one before failed.
void reveal_main_window(framework::AppHandle& app);

}  // namespace shell
