#pragma once
// The tray's quick menu in the running application: it follows the summaries
// the page sends, copies a favourite's address when one is chosen, tells the
// page to switch when an account is chosen, and turns "Start at login" on and
// off, telling the desktop when that fails.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app.hpp"
#include "framework/clipboard.hpp"
#include "lib/quick_menu/tray_health.hpp"
#include "lib/quick_menu/tray_summary.hpp"

namespace desktop_notifications {
class DesktopNotifications;
}

namespace shell {

class TrayMenuController {
public:
    /// `autostart_file` is where the autostart entry goes; none when the
    /// environment names no folder for it, and then the item is never checked.
    /// `notifications` reports a failure to turn "Start at login" on or off,
    /// on `notification_worker`, where a service that does not answer holds
    /// up nothing else.
    TrayMenuController(framework::ClipboardFacility& clipboard,
                       const desktop_notifications::DesktopNotifications& notifications,
                       framework::Runtime& notification_worker, std::optional<std::filesystem::path> autostart_file);

    /// Main thread, once the tray icon is kept by `app`: shows what arrived so far.
    void attach(framework::AppHandle app);

    /// Any thread: hands the summary to the main thread with whether the
    /// autostart entry is there, read here since it touches the disk.
    void post_summary(std::optional<quick_menu::TraySummary> summary);

    /// Any thread: shows how the account fares in the title, and a rejected
    /// token in the icon's attention state.
    void post_health(quick_menu::TrayHealth health);

    /// Main thread: the page is gone (its web process ended), and with it what
    /// it said: the menu goes back to "Show" and "Quit", and the icon to its
    /// plain state, until the page that replaces it says otherwise. The dead
    /// page cannot be relied on to.
    void forget_page();

    /// Main thread: acts on the quick menu's own items; false for any other item.
    bool on_menu(std::string_view item_id);

private:
    void show(std::optional<quick_menu::TraySummary> summary, bool start_at_login);
    void toggle_start_at_login();
    void switch_account(const std::string& account);
    void rebuild();
    void show_health();

    framework::ClipboardFacility& m_clipboard;
    const desktop_notifications::DesktopNotifications& m_notifications;
    framework::Runtime& m_notification_worker;
    const std::optional<std::filesystem::path> m_autostart_file;
    // Main thread only, from here on.
    std::optional<framework::AppHandle> m_app;
    std::optional<quick_menu::TraySummary> m_summary;
    quick_menu::TrayHealth m_health;
    bool m_start_at_login = false;
};

}  // namespace shell
