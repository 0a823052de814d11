/*
 * Connects tray and window events to actions on the application. `setup_tray` builds the icon and
 * installs the callbacks: a menu choice goes to the quick menu first and then to `on_tray_menu`, a
 * click goes to `on_tray_click`, and both can end in `reveal_main_window`. `hide_on_close` is the
 * counterpart that puts the window away while the process keeps running.
 */
#include "lib/lib.hpp"

#include <unistd.h>
#include <cstdio>

#include "identity/app_identity.hpp"
#include "lib/tray_menu_controller.hpp"
#include "manifest/data/tray_attention_icon.hpp"

namespace shell {

void reveal_main_window(framework::AppHandle& app) {
    framework::Window* window = app.get_window(main_window_label);
    // Without the window the request is dropped silently.
    if (!window) return;
    // Each request is made even if the one before failed; failures are ignored.
    window->show();
    window->unminimize();
    window->focus();
}

void on_tray_menu(framework::AppHandle& app, std::string_view item_id) {
    if (item_id == "quit")
        app.request_exit(0);
    else if (item_id == "show")
        reveal_main_window(app);
}

void on_tray_click(framework::AppHandle& app, const framework::TrayIconEvent& event) {
    using framework::ButtonState;
    using framework::MouseButton;
    using Kind = framework::TrayIconEvent::Kind;
    if (event.kind == Kind::click && event.button == MouseButton::left && event.button_state == ButtonState::up)
        reveal_main_window(app);
}

void hide_on_close(framework::AppHandle& app, framework::Window& window, const framework::WindowEvent& event) {
    if (event.kind() != framework::WindowEventKind::close_requested) return;
    // Both branches below keep the window, so the close is stopped before either is chosen.
    event.prevent_close();
    // Hidden with no tray to bring it back, the window could only be ended by a kill.
    framework::TrayIcon* tray = app.tray_icon();
    // A tray icon object may exist while no host displays it, so both are tested.
    if (tray && tray->host_available())
        window.hide();
    else
        window.minimize();
}

std::expected<void, std::string> setup_tray(framework::AppHandle& app, TrayMenuController& quick_menu) {
    std::vector<framework::MenuItem> menu{
        framework::MenuItem{.id = "show", .label = "Show", .enabled = true, .accelerator = std::nullopt},
        framework::MenuItem{.id = "quit", .label = "Quit", .enabled = true, .accelerator = std::nullopt},
    };
    const manifest::Icon* icon = app.default_window_icon();
    if (!icon) {
        std::fprintf(stderr, "missing window icon\n");
        _exit(101);
    }
    framework::TraySettings settings;
    settings.name = std::string(identity::package_name);
    settings.icon_rgba = icon->rgba;
    settings.attention_icon_rgba = manifest::tray_attention_icon_rgba;
    settings.menu = std::move(menu);
    settings.tooltip = std::string(identity::product_name);
    settings.title = std::string(identity::product_name);
    settings.menu_on_left_click = false;
    // The application handle is copied into the callback but the controller is held by reference,
    // so it must outlive the tray.
    settings.on_menu = [app, &quick_menu](std::string_view item_id) mutable {
        // Until a summary arrives the controller declines every item, so "show" and "quit" still
        // reach `on_tray_menu`.
        if (!quick_menu.on_menu(item_id)) on_tray_menu(app, item_id);
    };
    settings.on_event = [app](const framework::TrayIconEvent& event) mutable { on_tray_click(app, event); };
    auto tray = framework::TrayIcon::build(std::move(settings));
    if (!tray) return std::unexpected(tray.error());
    // The icon must be stored before `attach`, which may rebuild the menu and looks the tray up
    // through the application.
    app.keep_tray_icon(std::move(*tray));
    quick_menu.attach(app);
    return {};
}

}  // namespace shell
