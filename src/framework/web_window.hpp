#pragma once
// The window "main": a GtkWindow holding the webview that shows the page.

#include <memory>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/app.hpp"
#include "framework/bridge.hpp"
#include "glib/glib_handle.hpp"
#include "framework/core/restart_budget.hpp"

namespace framework {

/// Main thread: shows the desktop's save dialog (GtkFileChooserNative, which
/// goes through the file chooser portal where GTK uses it), modal and
/// transient for `parent`, and returns at once: no nested main loop.
/// `answer` runs once, on the main thread, from the dialog's response; the
/// dialog asks before a file is written over.
void show_save_dialog(GtkWindow* parent, SaveDialogRequest request, SaveDialogAnswer answer);

class WebWindow final : public Window {
public:
    struct Setup {
        /// Names the application to a WebDriver session.
        const manifest::Identity& identity;
        const manifest::WindowDefinition& definition;
        const manifest::Icon& icon;
        const manifest::AssetTable& assets;
        Bridge::Targets bridge;  // its `window` is filled in here
        /// Runs the window-event hooks; returns whether one refused a close.
        std::move_only_function<bool(Window&, WindowEventKind)> on_event;
        bool automation_allowed;
    };

    explicit WebWindow(Setup setup);
    ~WebWindow() override;

    std::string_view label() const override { return m_label; }
    bool show() override;
    bool hide() override;
    bool minimize() override;
    bool unminimize() override;
    bool focus() override;
    bool set_title(std::string_view title) override;
    bool post_to_page(std::string_view json_detail) override;
    void choose_save_path(SaveDialogRequest request, SaveDialogAnswer answer) override;

    WebKitWebView* view() const { return m_view; }

private:
    static gboolean delete_event_cb(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean window_state_event_cb(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
    static gboolean focus_change_cb(GtkWidget* widget, GdkEventFocus* event, gpointer self);
    static gboolean decide_policy_cb(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static WebKitWebView* create_web_view_cb(WebKitAutomationSession* session, gpointer self);
    static void automation_started_cb(WebKitWebContext* context, WebKitAutomationSession* session, gpointer self);
    static void web_process_terminated_cb(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
    static void reload_clicked_cb(GtkButton* button, gpointer self);
    bool run_event_hooks(WindowEventKind kind);
    GtkWidget* build_crash_view();
    /// Loads the app's page afresh, as at start.
    void load_page();

    std::string m_label;
    std::string m_product_name;
    std::string m_version;
    std::string m_app_origin;
    std::move_only_function<bool(Window&, WindowEventKind)> m_on_event;
    glib::GObjectPtr<WebKitWebContext> m_context;
    GtkWidget* m_window = nullptr;    // owned by GTK's toplevel list until destroyed
    WebKitWebView* m_view = nullptr;  // owned by m_window, through m_pages
    GtkWidget* m_pages = nullptr;     // a stack: the view, or the crash view while the page is gone
    std::string m_page_uri;
    std::string m_title;  // the window definition's title, shown again while the page is gone
    RestartBudget m_reloads;
    std::unique_ptr<Bridge> m_bridge;
    bool m_minimized = false;
};

}  // namespace framework
