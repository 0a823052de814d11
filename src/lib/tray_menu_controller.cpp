#include "lib/tray_menu_controller.hpp"

#include <string>
#include <vector>

#include "framework/main_thread.hpp"
#include "framework/tray/tray.hpp"
#include "identity/app_identity.hpp"
#include "identity/desktop_entry.hpp"
#include "autostart/autostart.hpp"
#include "lib/quick_menu/quick_menu_entries.hpp"

namespace shell {
namespace {

framework::MenuItem menu_item(quick_menu::QuickMenuEntry entry) {
    using Kind = quick_menu::QuickMenuEntry::Kind;
    using ItemKind = framework::MenuItem::Kind;
    const ItemKind kind = entry.kind == Kind::check       ? ItemKind::check
                          : entry.kind == Kind::separator ? ItemKind::separator
                                                          : ItemKind::plain;
    return framework::MenuItem{.id = std::move(entry.id),
                               .label = std::move(entry.label),
                               .enabled = entry.enabled,
                               .accelerator = std::nullopt,
                               .kind = kind,
                               .checked = entry.checked};
}

/// Writes or removes the entry; returns whether one is there afterwards.
bool set_autostart(const std::filesystem::path& file, bool enable) {
    if (!enable) {
        static_cast<void>(autostart::disable_autostart(file));
    } else {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error) {
            if (auto entry = autostart::autostart_entry(identity::desktop_entry, program))
                static_cast<void>(autostart::enable_autostart(file, *entry));
        }
    }
    // The menu shows what is on disk, whatever the outcome.
    return autostart::autostart_enabled(file);
}

}  // namespace

TrayMenuController::TrayMenuController(framework::ClipboardFacility& clipboard,
                             std::optional<std::filesystem::path> autostart_file)
    : m_clipboard(clipboard), m_autostart_file(std::move(autostart_file)) {}

void TrayMenuController::attach(framework::AppHandle app) {
    m_app.emplace(app);
    if (m_summary) rebuild();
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

void TrayMenuController::forget_page() {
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
    return false;
}

void TrayMenuController::toggle_start_at_login() {
    if (!m_app) return;
    if (!m_autostart_file) {
        // The check mark GTK just set goes again, once this item's handler is done.
        framework::post_to_main_thread([this] { rebuild(); });
        return;
    }
    m_app->runtime().spawn([this, file = *m_autostart_file, enable = !m_start_at_login] {
        const bool there = set_autostart(file, enable);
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
    tray->set_title(quick_menu::tray_title(identity::product_name, m_summary));
}

}  // namespace shell
