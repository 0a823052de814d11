#include "framework/tray/tray.hpp"

#include <set>
#include <utility>

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "glib/glib_handle.hpp"
#include "framework/tray/appindicator_library.hpp"
#include "framework/tray/tray_icon_file.hpp"
#include "framework/tray/tray_xembed_watch.hpp"

namespace framework {
namespace {

constexpr const char* watcher_bus_name = "org.kde.StatusNotifierWatcher";

/// How long a present watcher may take to accept the item before the
/// indicator is built again, and how often that is tried per appearance.
constexpr guint registration_grace_ms = 3000;
constexpr int rebuilds_per_watcher = 3;

using IndicatorPtr = glib::GHandle<detail::AppIndicator, g_object_unref>;

/// The icon's directory is "<name>-tray-<pid>-AbC123".
std::string icon_directory_prefix(std::string_view name) {
    return std::string(name) + "-tray";
}

/// "<name>-tray-<pid>-AbC123" → "<name>-<pid>-AbC123": the directory's random
/// part keeps the id, and so the item's D-Bus object path, unique among the
/// icons that are alive at once, within the process and beyond.
std::string indicator_id_for(std::string_view name, const std::filesystem::path& icon_directory) {
    const std::string directory = icon_directory.filename().string();
    return std::string(name) + "-" + directory.substr(icon_directory_prefix(name).size() + 1);
}

}  // namespace

// Registration with the watcher is the indicator library's job: it watches the
// watcher's bus name and registers again whenever the name gets an owner, so a
// restarted tray host shows the icon without help. One gap needs covering:
// libayatana-appindicator 0.5.92 starts watching that name before it has its
// own bus connection, and when the watcher's answer comes first it tries to
// build its proxy on a null connection and never registers (until the watcher
// restarts). So while a watcher is on the bus and has not accepted the item
// within `registration_grace_ms`, the indicator is built again, under a fresh
// id so that nothing of the stuck one can collide with it.
struct TrayIcon::Impl {
    /// What an item's "activate" handler needs; owned here, so that handlers
    /// can be disconnected by it before the item goes.
    struct ItemBinding {
        Impl* owner;
        GtkWidget* item;
        std::string id;
        bool radio;
        /// A radio item's mark as the menu was given it.
        bool checked;
    };

    Impl(detail::AppIndicatorLibrary library, detail::TrayIconFile icon, TraySettings settings)
        : library(std::move(library)),
          icon(std::move(icon)),
          settings(std::move(settings)),
          base_id(indicator_id_for(this->settings.name, this->icon.directory())) {}

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    ~Impl() {
        // Disconnect handlers to avoid callbacks invoked during destruction.
        xembed.reset();
        if (watcher_watch) g_bus_unwatch_name(watcher_watch);
        g_clear_handle_id(&registration_timer, g_source_remove);
        drop_indicator();
        for (const auto& binding : bindings) g_signal_handlers_disconnect_by_data(binding->item, binding.get());
        if (menu) gtk_widget_destroy(GTK_WIDGET(menu.get()));
    }

    void build_menu() {
        menu = glib::GObjectPtr<GtkMenu>::sink(GTK_MENU(gtk_menu_new()));
        for (const MenuItem& item : settings.menu) {
            if (item.kind == MenuItem::Kind::separator) {
                gtk_menu_shell_append(GTK_MENU_SHELL(menu.get()), gtk_separator_menu_item_new());
                continue;
            }
            // "_with_label", not "_with_mnemonic": peer names keep their underscores.
            const bool checkable = item.kind == MenuItem::Kind::check || item.kind == MenuItem::Kind::radio;
            GtkWidget* widget = checkable ? gtk_check_menu_item_new_with_label(item.label.c_str())
                                          : gtk_menu_item_new_with_label(item.label.c_str());
            if (checkable) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
            // A check item drawn as a radio one, which dbusmenu exports with the toggle type
            // "radio": a GtkRadioMenuItem's group would insist on one chosen item, and
            // the menu may have none.
            if (item.kind == MenuItem::Kind::radio)
                gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(widget), TRUE);
            gtk_widget_set_sensitive(widget, item.enabled);
            if (item.accelerator) {
                guint key = 0;
                GdkModifierType modifiers{};
                gtk_accelerator_parse(item.accelerator->c_str(), &key, &modifiers);
                gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widget))), key, modifiers);
            }
            auto binding = std::make_unique<ItemBinding>(
                ItemBinding{this, widget, item.id, item.kind == MenuItem::Kind::radio, item.checked});
            g_signal_connect(widget, "activate", G_CALLBACK(item_activated_cb), binding.get());
            bindings.push_back(std::move(binding));
            gtk_menu_shell_append(GTK_MENU_SHELL(menu.get()), widget);
        }
        // The menu is exported over D-Bus; hidden items would be exported as hidden.
        gtk_widget_show_all(GTK_WIDGET(menu.get()));
    }

    void replace_menu(std::vector<MenuItem> items) {
        menu_stale = false;
        glib::GObjectPtr<GtkMenu> old_menu = std::move(menu);
        std::vector<std::unique_ptr<ItemBinding>> old_bindings = std::move(bindings);
        bindings.clear();
        settings.menu = std::move(items);
        build_menu();
        if (indicator) library.api().set_menu(indicator.get(), menu.get());
        for (const auto& binding : old_bindings) g_signal_handlers_disconnect_by_data(binding->item, binding.get());
        if (old_menu) gtk_widget_destroy(GTK_WIDGET(old_menu.get()));
    }

    void apply_title() {
        if (!indicator || settings.title.empty()) return;
        const detail::AppIndicatorApi& api = library.api();
        api.set_title(indicator.get(), settings.title.c_str());
        api.set_icon_full(indicator.get(), icon.icon_name().c_str(), settings.title.c_str());
        if (!icon.attention_icon_name().empty()) {
            api.set_attention_icon_full(indicator.get(), icon.attention_icon_name().c_str(), settings.title.c_str());
        }
    }

    void apply_status() {
        if (!indicator) return;
        library.api().set_status(indicator.get(),
                                 attention ? detail::indicator_status_attention : detail::indicator_status_active);
    }

    bool create_indicator() {
        const detail::AppIndicatorApi& api = library.api();
        const std::string id = generation == 0 ? base_id : base_id + "-" + std::to_string(generation);
        ++generation;
        indicator.reset(api.new_with_path(id.c_str(), icon.icon_name().c_str(),
                                          detail::indicator_category_application_status, icon.directory().c_str()));
        if (!indicator) return false;
        g_signal_connect(indicator.get(), "connection-changed", G_CALLBACK(connection_changed_cb), this);
        apply_title();
        api.set_menu(indicator.get(), menu.get());
        // Registration starts here and completes asynchronously.
        api.set_status(indicator.get(), detail::indicator_status_active);
        // A rebuilt indicator asks for attention as the one it replaces did.
        if (attention) apply_status();
        return true;
    }

    void drop_indicator() {
        if (!indicator) return;
        g_signal_handlers_disconnect_by_data(indicator.get(), this);
        indicator.reset();
    }

    /// A stuck indicator keeps a reference to itself that nothing will drop, so
    /// unreferencing it would leave its item and name watch alive. Disposing it
    /// withdraws both now. Its dispose is not idempotent (it releases its menu
    /// server twice), so the disposed object must never reach finalization: its
    /// last reference is left behind on purpose, a small bounded leak.
    void retire_stuck_indicator() {
        if (!indicator) return;
        g_signal_handlers_disconnect_by_data(indicator.get(), this);
        g_object_run_dispose(G_OBJECT(indicator.get()));
        static_cast<void>(indicator.release());
    }

    void watch_watcher() {
        watcher_watch = g_bus_watch_name(G_BUS_TYPE_SESSION, watcher_bus_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                         watcher_appeared_cb, watcher_vanished_cb, this, nullptr);
    }

    void arm_registration_check() {
        g_clear_handle_id(&registration_timer, g_source_remove);
        if (watcher_present && !registered && rebuilds_left > 0) {
            registration_timer = g_timeout_add(registration_grace_ms, registration_overdue_cb, this);
        }
    }

    bool compute_host_shown() const { return registered || (xembed && xembed->manager_present()); }

    void update_host() {
        const bool shown = compute_host_shown();
        if (shown == host_shown) return;
        host_shown = shown;
        if (settings.on_host_changed) settings.on_host_changed(shown);
    }

    static void item_activated_cb(GtkMenuItem*, gpointer data) {
        auto* binding = static_cast<ItemBinding*>(data);
        // The menu's D-Bus exporter activates an item on any "clicked" event,
        // disabled or not; a disabled item must stay inert.
        if (!gtk_widget_is_sensitive(binding->item)) return;
        // GTK flipped the mark before this handler ran; a radio item's mark
        // moves with the next menu only. Setting it activates the item again,
        // hence the block.
        if (binding->radio) {
            g_signal_handlers_block_by_func(binding->item, reinterpret_cast<gpointer>(item_activated_cb), binding);
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(binding->item), binding->checked);
            g_signal_handlers_unblock_by_func(binding->item, reinterpret_cast<gpointer>(item_activated_cb), binding);
        }
        // A copy: the handler may lead to a new menu, which frees this binding.
        const std::string id = binding->id;
        Impl* owner = binding->owner;
        // A check item's mark moved with the click: the next menu is built
        // anew even where it reads as this one did.
        owner->menu_stale = true;
        if (owner->settings.on_menu) owner->settings.on_menu(id);
    }

    static void connection_changed_cb(detail::AppIndicator*, gboolean connected, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        self->registered = connected;
        if (connected) g_clear_handle_id(&self->registration_timer, g_source_remove);
        self->update_host();
    }

    static void watcher_appeared_cb(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        self->watcher_present = true;
        self->rebuilds_left = rebuilds_per_watcher;
        self->arm_registration_check();
    }

    static void watcher_vanished_cb(GDBusConnection*, const gchar*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        self->watcher_present = false;
        g_clear_handle_id(&self->registration_timer, g_source_remove);
    }

    static gboolean registration_overdue_cb(gpointer data) {
        auto* self = static_cast<Impl*>(data);
        self->registration_timer = 0;
        if (self->watcher_present && !self->registered && self->rebuilds_left > 0) {
            --self->rebuilds_left;
            self->retire_stuck_indicator();
            if (self->create_indicator()) self->arm_registration_check();
        }
        return G_SOURCE_REMOVE;
    }

    detail::AppIndicatorLibrary library;
    detail::TrayIconFile icon;
    TraySettings settings;
    std::string base_id;
    glib::GObjectPtr<GtkMenu> menu;
    std::vector<std::unique_ptr<ItemBinding>> bindings;
    /// Set once an item was chosen: GTK may have moved its mark.
    bool menu_stale = false;
    IndicatorPtr indicator;
    int generation = 0;
    std::unique_ptr<detail::XembedTrayWatch> xembed;
    guint watcher_watch = 0;
    guint registration_timer = 0;
    bool watcher_present = false;
    int rebuilds_left = rebuilds_per_watcher;
    /// The watcher accepted the item ("connection-changed").
    bool registered = false;
    /// Whether the icon asks for attention (set_attention).
    bool attention = false;
    bool host_shown = false;
};

std::expected<void, std::string> validate_menu(const std::vector<MenuItem>& items) {
    if (items.empty()) return std::unexpected("the tray menu has no items");
    std::set<std::string_view> ids;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const MenuItem& item = items[index];
        if (item.kind == MenuItem::Kind::separator) continue;
        if (item.id.empty()) {
            return std::unexpected("tray menu item " + std::to_string(index + 1) + " (\"" + item.label +
                                   "\") has an empty id");
        }
        if (!ids.insert(item.id).second) {
            return std::unexpected("the tray menu has more than one item with the id \"" + item.id + "\"");
        }
        if (item.accelerator) {
            guint key = 0;
            GdkModifierType modifiers{};
            gtk_accelerator_parse(item.accelerator->c_str(), &key, &modifiers);
            if (key == 0) {
                return std::unexpected("tray menu item \"" + item.id + "\" has an invalid accelerator \"" +
                                       *item.accelerator + "\"");
            }
        }
    }
    return {};
}

std::expected<std::unique_ptr<TrayIcon>, std::string> TrayIcon::build(TraySettings settings,
                                                                      std::span<const char* const> libraries) {
    if (!gdk_display_get_default()) return std::unexpected("the tray icon needs GTK initialised with a display");
    if (auto valid = validate_menu(settings.menu); !valid) return std::unexpected(valid.error());

    auto library = detail::AppIndicatorLibrary::load(libraries);
    if (!library) return std::unexpected(library.error());

    if (settings.name.empty()) return std::unexpected("the tray icon needs the program's name");
    auto icon = detail::TrayIconFile::write(g_get_user_runtime_dir(), icon_directory_prefix(settings.name),
                                            settings.name, settings.icon_rgba, settings.attention_icon_rgba,
                                            settings.icon_width, settings.icon_height);
    if (!icon) return std::unexpected(icon.error());
    settings.icon_rgba = {};  // read; the caller may free them
    settings.attention_icon_rgba = {};

    auto impl = std::make_unique<Impl>(std::move(*library), std::move(*icon), std::move(settings));
    impl->build_menu();
    if (!impl->create_indicator()) return std::unexpected("the indicator library could not create the tray icon");
    impl->watch_watcher();
    impl->xembed = detail::XembedTrayWatch::create([owner = impl.get()] { owner->update_host(); });
    impl->host_shown = impl->compute_host_shown();
    return std::unique_ptr<TrayIcon>(new TrayIcon(std::move(impl)));
}

TrayIcon::TrayIcon(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::host_available() const {
    return m_impl->host_shown;
}

// The same menu or title again changes nothing: each would be exported anew
// over D-Bus, and the panel read it again, at every refresh.
std::expected<void, std::string> TrayIcon::set_menu(std::vector<MenuItem> items) {
    if (auto valid = validate_menu(items); !valid) return valid;
    if (m_impl->menu && !m_impl->menu_stale && items == m_impl->settings.menu) return {};
    m_impl->replace_menu(std::move(items));
    return {};
}

void TrayIcon::set_title(std::string title) {
    if (title == m_impl->settings.title) return;
    m_impl->settings.title = std::move(title);
    m_impl->apply_title();
}

void TrayIcon::set_attention(bool wanted) {
    if (m_impl->attention == wanted) return;
    m_impl->attention = wanted;
    m_impl->apply_status();
}

const std::filesystem::path& TrayIcon::icon_file() const {
    return m_impl->icon.path();
}

std::filesystem::path TrayIcon::attention_icon_file() const {
    const std::string& name = m_impl->icon.attention_icon_name();
    return name.empty() ? std::filesystem::path() : m_impl->icon.directory() / (name + ".png");
}

bool status_notifier_watcher_present(std::chrono::milliseconds timeout) {
    glib::GErrorSlot error;
    const auto bus = glib::GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus) return false;
    const glib::GHandle<GVariant, g_variant_unref> answer(
        g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "NameHasOwner", g_variant_new("(s)", watcher_bus_name), G_VARIANT_TYPE("(b)"),
                                    G_DBUS_CALL_FLAGS_NONE, static_cast<int>(timeout.count()), nullptr, nullptr));
    if (!answer) return false;
    gboolean owned = FALSE;
    g_variant_get(answer.get(), "(b)", &owned);
    return owned;
}

}  // namespace framework
