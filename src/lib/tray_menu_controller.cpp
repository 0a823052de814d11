#include "lib/tray_menu_controller.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "autostart/autostart.hpp"
#include "desktop_notifications/desktop_notifications.hpp"
#include "framework/main_thread.hpp"
#include "framework/tray/tray.hpp"
#include "identity/app_identity.hpp"
#include "identity/desktop_entry.hpp"
#include "lib/lib.hpp"
#include "lib/quick_menu/quick_menu_entries.hpp"
#include "utf8/utf8.hpp"

namespace shell {
namespace {

framework::MenuItem menu_item(quick_menu::QuickMenuEntry entry) {
    using Kind = quick_menu::QuickMenuEntry::Kind;
    using ItemKind = framework::MenuItem::Kind;
    const ItemKind kind = entry.kind == Kind::check       ? ItemKind::check
                          : entry.kind == Kind::radio     ? ItemKind::radio
                          : entry.kind == Kind::separator ? ItemKind::separator
                                                          : ItemKind::plain;
    return framework::MenuItem{.id = std::move(entry.id),
                               .label = std::move(entry.label),
                               .enabled = entry.enabled,
                               .accelerator = std::nullopt,
                               .kind = kind,
                               .checked = entry.checked};
}

/// The page's message for choosing `account` in the tray.
std::string switch_account_message(const std::string& account) {
    return nlohmann::json{{"kind", "switch-account"}, {"account", account}}.dump();
}

/// Writes the entry for the running program, or removes it.
std::expected<void, std::string> set_autostart(const std::filesystem::path& file, bool enable) {
    if (!enable) return autostart::disable_autostart(file);
    auto running = autostart::running_program();
    if (!running) return std::unexpected(running.error());
    return autostart::enable_autostart_for(file, identity::desktop_entry, *running);
}

/// Worker thread: a check mark that stays as it was would only look like a lost click.
void report_autostart_failure(const desktop_notifications::DesktopNotifications& notifications, bool enable,
                              const std::string& reason) {
    const std::string summary = enable ? "Could not turn on Start at login" : "Could not turn off Start at login";
    // The reason may name a path that is not UTF-8; the notification must be.
    const std::string body = utf8::repaired(reason);
    if (auto shown = notifications.show(summary, body); !shown)
        std::fprintf(stderr, "%s: %s (%s)\n", summary.c_str(), body.c_str(), shown.error().c_str());
}

}  // namespace

TrayMenuController::TrayMenuController(framework::ClipboardFacility& clipboard,
                                       const desktop_notifications::DesktopNotifications& notifications,
                                       framework::Runtime& notification_worker,
                                       std::optional<std::filesystem::path> autostart_file)
    : m_clipboard(clipboard),
      m_notifications(notifications),
      m_notification_worker(notification_worker),
      m_autostart_file(std::move(autostart_file)) {}

void TrayMenuController::attach(framework::AppHandle app) {
    m_app.emplace(app);
    if (m_summary) rebuild();
    if (m_health != quick_menu::TrayHealth{}) show_health();
}

void TrayMenuController::post_summary(std::optional<quick_menu::TraySummary> summary) {
    const bool start_at_login = m_autostart_file && autostart::autostart_enabled(*m_autostart_file);
    framework::post_to_main_thread(
        [this, summary = std::move(summary), start_at_login]() mutable { show(std::move(summary), start_at_login); });
}

void TrayMenuController::show(std::optional<quick_menu::TraySummary> summary, bool start_at_login) {
    m_summary = std::move(summary);
    m_start_at_login = start_at_login;
    rebuild();
}

void TrayMenuController::post_health(quick_menu::TrayHealth health) {
    framework::post_to_main_thread([this, health = std::move(health)]() mutable {
        if (health == m_health) return;
        m_health = std::move(health);
        show_health();
    });
}

void TrayMenuController::forget_page() {
    if (m_health != quick_menu::TrayHealth{}) {
        m_health = {};
        show_health();
    }
    if (!m_summary) return;
    m_summary.reset();
    rebuild();
}

bool TrayMenuController::on_menu(std::string_view item_id) {
    if (!m_summary) return false;
    if (item_id == quick_menu::start_at_login_id) {
        toggle_start_at_login();
        return true;
    }
    if (auto ip = quick_menu::favorite_ip_for(*m_summary, item_id)) {
        m_clipboard.write_text(*ip);
        return true;
    }
    if (auto account = quick_menu::account_id_for(*m_summary, item_id)) {
        switch_account(*account);
        return true;
    }
    return false;
}

void TrayMenuController::switch_account(const std::string& account) {
    if (!m_app) return;
    framework::Window* window = m_app->get_window(main_window_label);
    if (!window) return;
    // The page switches and sends its next summary, which moves the radio mark.
    window->post_to_page(switch_account_message(account));
}

void TrayMenuController::toggle_start_at_login() {
    if (!m_app) return;
    if (!m_autostart_file) {
        // The check mark GTK just set goes again, once this item's handler is done.
        framework::post_to_main_thread([this] { rebuild(); });
        return;
    }
    const bool enable = !m_start_at_login;
    // Taken as done at once, as the host's own check mark shows it: a click
    // that comes before the file work reports back turns this one around,
    // not the state before it.
    m_start_at_login = enable;
    m_app->runtime().spawn([this, file = *m_autostart_file, enable] {
        if (auto done = set_autostart(file, enable); !done) {
            m_notification_worker.spawn(
                [this, enable, reason = done.error()] { report_autostart_failure(m_notifications, enable, reason); });
        }
        // The menu shows what is on disk, whatever the outcome.
        const bool there = autostart::autostart_enabled(file);
        framework::post_to_main_thread([this, there] {
            m_start_at_login = there;
            rebuild();
        });
    });
}

void TrayMenuController::rebuild() {
    if (!m_app) return;
    framework::TrayIcon* tray = m_app->tray_icon();
    if (!tray) return;
    std::vector<framework::MenuItem> items;
    for (auto& entry : quick_menu::quick_menu_entries(m_summary, m_start_at_login))
        items.push_back(menu_item(std::move(entry)));
    // The entries always make a valid menu; a refusal would leave the last one.
    static_cast<void>(tray->set_menu(std::move(items)));
    tray->set_title(quick_menu::tray_title(identity::product_name, m_summary, m_health));
}

void TrayMenuController::show_health() {
    if (!m_app) return;
    framework::TrayIcon* tray = m_app->tray_icon();
    if (!tray) return;
    // Only a rejected token asks for the user: a server out of reach comes
    // back by itself, and says so in the title alone.
    tray->set_attention(m_health.kind == quick_menu::TrayHealth::Kind::rejected);
    tray->set_title(quick_menu::tray_title(identity::product_name, m_summary, m_health));
}

}  // namespace shell
