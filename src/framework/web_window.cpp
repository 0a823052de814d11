#include "framework/web_window.hpp"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/scheme.hpp"

namespace framework {
namespace {

/// A page whose web process keeps dying is reloaded this often, then left to the user.
constexpr std::size_t automatic_reloads = 3;
constexpr auto automatic_reload_window = std::chrono::seconds(60);
constexpr const char* page_child = "page";
constexpr const char* crash_child = "crash";
/// The event the page listens for; its detail is the message.
constexpr std::string_view native_message_event = "native-message";

glib::GObjectPtr<GdkPixbuf> pixbuf_from_icon(const manifest::Icon& icon) {
    glib::GBytesPtr bytes(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
    return glib::GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB,
                                                                  /*has_alpha=*/TRUE, 8, manifest::Icon::width,
                                                                  manifest::Icon::height, manifest::Icon::width * 4));
}

/// How often the web process measures its own memory against WebKit's
/// limits. The measure walks every mapping of the process (10-25 ms for the
/// list of a large account), and WebKit's default of 30 s makes it one of the
/// few wake-ups of a window left alone; every two minutes still catches a
/// page that grows past the limits.
constexpr double memory_check_interval_seconds = 120;

/// A context whose web processes measure their memory every
/// memory_check_interval_seconds. The page keeps nothing in web storage (its
/// settings go through the bridge), so the context is ephemeral: WebKit writes
/// no data or cache folders of its own, which would land in the settings
/// folder, named like the program.
glib::GObjectPtr<WebKitWebContext> page_context() {
    auto data_manager = glib::GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
    glib::GHandle<WebKitMemoryPressureSettings, webkit_memory_pressure_settings_free> memory(
        webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_poll_interval(memory.get(), memory_check_interval_seconds);
    return glib::GObjectPtr<WebKitWebContext>::adopt(
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager.get(),
                                        "memory-pressure-settings", memory.get(), nullptr)));
}

/// Sets one of WebKit's features by its identifier; one this WebKit does not have is left alone.
void set_feature(WebKitSettings* settings, std::string_view identifier, bool enabled) {
    glib::GHandle<WebKitFeatureList, webkit_feature_list_unref> features(webkit_settings_get_all_features());
    for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
        if (identifier == webkit_feature_get_identifier(feature)) {
            webkit_settings_set_feature_enabled(settings, feature, enabled);
            return;
        }
    }
}

glib::GObjectPtr<WebKitSettings> page_settings(const manifest::WindowDefinition& definition) {
    auto settings = glib::GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    webkit_settings_set_enable_javascript(settings.get(), definition.scripts_enabled);
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    // One small page needs no GPU compositor: drawing in software saves the
    // compositor's GL context and tile memory (about 50 MB) and time at start.
    webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // A hidden page's timers would otherwise be delayed and bunched by
    // WebKit, seconds at a time; the page's refreshes go on in the tray and
    // keep their schedule. It draws nothing while hidden, so its few timers
    // cost little.
    set_feature(settings.get(), "HiddenPageDOMTimerThrottling", false);
    return settings;
}

}  // namespace

WebWindow::WebWindow(Setup setup)
    : m_label(setup.definition.label),
      m_product_name(setup.identity.product_name),
      m_version(setup.identity.version),
      m_app_origin(app_origin_for(setup.identity.uri_scheme)),
      m_on_event(std::move(setup.on_event)),
      m_reloads(automatic_reloads, automatic_reload_window) {
    const auto& definition = setup.definition;

    m_context = page_context();
    register_app_scheme(m_context.get(), setup.identity.uri_scheme, setup.assets);
    if (setup.automation_allowed) {
        webkit_web_context_set_automation_allowed(m_context.get(), TRUE);
        g_signal_connect(m_context.get(), "automation-started", G_CALLBACK(automation_started_cb), this);
    }

    auto content_manager = glib::GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    auto settings = page_settings(definition);
    m_view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(), "user-content-manager", content_manager.get(), "settings",
        settings.get(), "is-controlled-by-automation", setup.automation_allowed ? TRUE : FALSE, nullptr));
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(decide_policy_cb), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(web_process_terminated_cb), this);

    setup.bridge.window = this;
    m_bridge = std::make_unique<Bridge>(m_view, content_manager.get(), std::move(setup.bridge));

    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    m_title = std::string(definition.title);
    gtk_window_set_title(GTK_WINDOW(m_window), m_title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(m_window), definition.inner_size.width, definition.inner_size.height);
    GdkGeometry limits{};
    limits.min_width = definition.min_inner_size.width;
    limits.min_height = definition.min_inner_size.height;
    auto hints = GDK_HINT_MIN_SIZE;
    if (definition.max_inner_size) {
        limits.max_width = definition.max_inner_size->width;
        limits.max_height = definition.max_inner_size->height;
        hints = static_cast<GdkWindowHints>(hints | GDK_HINT_MAX_SIZE);
    }
    gtk_window_set_geometry_hints(GTK_WINDOW(m_window), nullptr, &limits, hints);
    gtk_window_set_resizable(GTK_WINDOW(m_window), definition.resizable);
    gtk_window_set_decorated(GTK_WINDOW(m_window), definition.decorations);
    gtk_window_set_deletable(GTK_WINDOW(m_window), definition.closable);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(m_window), definition.skip_taskbar);
    gtk_window_set_keep_above(GTK_WINDOW(m_window), definition.always_on_top);
    gtk_window_set_keep_below(GTK_WINDOW(m_window), definition.always_on_bottom);
    gtk_window_set_accept_focus(GTK_WINDOW(m_window), definition.focusable);
    gtk_window_set_focus_on_map(GTK_WINDOW(m_window), definition.focus);
    if (definition.centered) gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_CENTER);
    if (definition.visible_on_all_workspaces) gtk_window_stick(GTK_WINDOW(m_window));
    if (definition.maximized) gtk_window_maximize(GTK_WINDOW(m_window));
    if (definition.fullscreen) gtk_window_fullscreen(GTK_WINDOW(m_window));
    gtk_window_set_icon(GTK_WINDOW(m_window), pixbuf_from_icon(setup.icon).get());
    m_pages = gtk_stack_new();
    gtk_stack_add_named(GTK_STACK(m_pages), GTK_WIDGET(m_view), page_child);
    gtk_container_add(GTK_CONTAINER(m_window), m_pages);

    g_signal_connect(m_window, "delete-event", G_CALLBACK(delete_event_cb), this);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(window_state_event_cb), this);
    g_signal_connect(m_window, "focus-in-event", G_CALLBACK(focus_change_cb), this);
    g_signal_connect(m_window, "focus-out-event", G_CALLBACK(focus_change_cb), this);

    m_page_uri = m_app_origin + "/" + std::string(definition.page);
    if (definition.visible) gtk_widget_show_all(m_window);
    load_page();
}

void WebWindow::load_page() {
    webkit_web_view_load_uri(m_view, m_page_uri.c_str());
}

// The native stand-in for the page while its web process is gone for good:
// the page itself cannot say anything any more.
GtkWidget* WebWindow::build_crash_view() {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
    gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_start(box, 24);
    gtk_widget_set_margin_end(box, 24);
    GtkWidget* label = gtk_label_new("The window's content stopped working several times in a row.");
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    GtkWidget* reload = gtk_button_new_with_label("Reload");
    gtk_widget_set_halign(reload, GTK_ALIGN_CENTER);
    g_signal_connect(reload, "clicked", G_CALLBACK(reload_clicked_cb), this);
    gtk_container_add(GTK_CONTAINER(box), label);
    gtk_container_add(GTK_CONTAINER(box), reload);
    return box;
}

void WebWindow::web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
    auto& window = *static_cast<WebWindow*>(self);
    // The title was the page's; the page is gone.
    gtk_window_set_title(GTK_WINDOW(window.m_window), window.m_title.c_str());
    window.run_event_hooks(WindowEventKind::page_lost);
    // A page that ended on request (a WebDriver session closing it) is not a crash.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    std::fprintf(stderr, "the page's web process ended (%s)\n",
                 reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "over its memory limit" : "crashed");
    if (window.m_reloads.try_spend()) {
        window.load_page();
        return;
    }
    // Built on first need: most runs never see it.
    if (!gtk_stack_get_child_by_name(GTK_STACK(window.m_pages), crash_child)) {
        GtkWidget* crash_view = window.build_crash_view();
        gtk_widget_show_all(crash_view);
        gtk_stack_add_named(GTK_STACK(window.m_pages), crash_view, crash_child);
    }
    gtk_stack_set_visible_child_name(GTK_STACK(window.m_pages), crash_child);
}

void WebWindow::reload_clicked_cb(GtkButton*, gpointer self) {
    auto& window = *static_cast<WebWindow*>(self);
    window.m_reloads.reset();
    gtk_stack_set_visible_child_name(GTK_STACK(window.m_pages), page_child);
    window.load_page();
}

WebWindow::~WebWindow() {
    // Disconnect handlers to avoid callbacks into a half-destroyed object.
    g_signal_handlers_disconnect_by_data(m_window, this);
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_context.get(), this);
    m_bridge.reset();
    gtk_widget_destroy(m_window);
}

bool WebWindow::show() {
    gtk_widget_show_all(m_window);
    return true;
}

bool WebWindow::hide() {
    gtk_widget_hide(m_window);
    return true;
}

bool WebWindow::minimize() {
    gtk_window_iconify(GTK_WINDOW(m_window));
    return true;
}

bool WebWindow::unminimize() {
    gtk_window_deiconify(GTK_WINDOW(m_window));
    return true;
}

bool WebWindow::focus() {
    if (!gtk_widget_get_mapped(m_window) || m_minimized) return false;
    gtk_window_present_with_time(GTK_WINDOW(m_window), gtk_get_current_event_time());
    return true;
}

bool WebWindow::set_title(std::string_view title) {
    const std::string text(title);
    // The page sets the title after every refresh; the same title again would
    // still go to the window manager.
    if (const char* shown = gtk_window_get_title(GTK_WINDOW(m_window)); shown != nullptr && text == shown) return true;
    gtk_window_set_title(GTK_WINDOW(m_window), text.c_str());
    return true;
}

bool WebWindow::post_to_page(std::string_view json_detail) {
    const nlohmann::json detail = nlohmann::json::parse(json_detail, nullptr, false);
    if (detail.is_discarded()) return false;
    // The detail goes in as JSON written here, ASCII only, so that no text of
    // it can end its literal and run as script.
    const std::string script = "window.dispatchEvent(new CustomEvent(" + nlohmann::json(native_message_event).dump() +
                               ", {detail: " + detail.dump(-1, ' ', true) + "}));";
    // In the page's own world, where its listener is; nothing waits for the outcome.
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return true;
}

void WebWindow::choose_save_path(SaveDialogRequest request, SaveDialogAnswer answer) {
    show_save_dialog(GTK_WINDOW(m_window), std::move(request), std::move(answer));
}

bool WebWindow::run_event_hooks(WindowEventKind kind) {
    return m_on_event(*this, kind);
}

gboolean WebWindow::delete_event_cb(GtkWidget*, GdkEvent*, gpointer self) {
    // TRUE keeps the window: a hook refused the close.
    return static_cast<WebWindow*>(self)->run_event_hooks(WindowEventKind::close_requested) ? TRUE : FALSE;
}

gboolean WebWindow::window_state_event_cb(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    static_cast<WebWindow*>(self)->m_minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    return FALSE;
}

gboolean WebWindow::focus_change_cb(GtkWidget*, GdkEventFocus*, gpointer self) {
    static_cast<WebWindow*>(self)->run_event_hooks(WindowEventKind::focus_changed);
    return FALSE;
}

gboolean WebWindow::decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self) {
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        // The page never leaves the app's own origin: the bridge trusts it.
        auto* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && origin_of(uri) == static_cast<WebWindow*>(self)->m_app_origin)
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: webkit_policy_decision_ignore(decision); return TRUE;
    default: return FALSE;
    }
}

void WebWindow::automation_started_cb(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto& window = *static_cast<WebWindow*>(self);
    glib::GHandle<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), window.m_product_name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(window.m_version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info.get(), major, minor, micro);
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(create_web_view_cb), self);
}

WebKitWebView* WebWindow::create_web_view_cb(WebKitAutomationSession*, gpointer self) {
    // The session drives the one existing page instead of opening another.
    return static_cast<WebWindow*>(self)->m_view;
}

}  // namespace framework
