#pragma once
// Our webview application framework: a builder that collects facilities and
// hooks, an application that owns GTK, the window "main" and the runtime, and
// the handle the hooks use. Everything here runs on the main thread unless
// said otherwise. No GTK type appears in this header.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/facility.hpp"
#include "framework/core/invocation.hpp"
#include "framework/core/runtime.hpp"
#include "framework/save_dialog.hpp"
#include "manifest/app_manifest.hpp"

namespace framework {

class Window;
class AppHandle;
class TrayIcon;

enum class WindowEventKind {
    close_requested,
    resized,
    moved,
    focus_changed,
    scale_changed,
    theme_changed,
    file_drop,
    /// The page's web process ended (crashed, or ended on request): whatever
    /// the page told the native side no longer holds. A reload may follow.
    page_lost,
};

class WindowEvent {
public:
    explicit WindowEvent(WindowEventKind kind, bool* close_prevented = nullptr)
        : m_kind(kind), m_close_prevented(close_prevented) {}
    WindowEventKind kind() const { return m_kind; }
    /// For a close request: refuse it, so the window stays.
    void prevent_close() const {
        if (m_close_prevented) *m_close_prevented = true;
    }

private:
    WindowEventKind m_kind;
    bool* m_close_prevented;
};

/// Gets a page call whose name has no facility prefix. Returns whether it
/// took the call; taking it means moving the invocation out and answering it.
using CommandHandler = std::move_only_function<bool(Invocation& invocation, Runtime& runtime)>;
using SetupHook = std::move_only_function<std::expected<void, std::string>(AppHandle& app)>;
using WindowEventHook = std::move_only_function<void(AppHandle& app, Window& window, const WindowEvent& event)>;

struct BuildOptions {
    /// Lets WebKitWebDriver drive the window; only the automation variant sets it.
    bool automation_allowed = false;
};

class Application;

class AppBuilder {
public:
    AppBuilder();
    ~AppBuilder();
    AppBuilder(AppBuilder&&) noexcept;

    AppBuilder& register_facility(std::unique_ptr<Facility> facility);
    AppBuilder& command_handler(CommandHandler handler);
    AppBuilder& setup(SetupHook hook);
    AppBuilder& add_window_event_hook(WindowEventHook hook);
    AppBuilder& options(BuildOptions options);

    /// Initialises GTK and the facilities. Fails with the text of the fatal
    /// start-up error.
    std::expected<std::unique_ptr<Application>, std::string> build(manifest::AppManifest manifest) &&;

private:
    friend class Application;
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

class Application {
public:
    struct State;  // defined by the framework only
    ~Application();
    /// Runs the event loop until exit is requested, then ends the process
    /// with the requested status. A setup hook error is fatal (status 101).
    [[noreturn]] void run();
    /// The shared task runtime; it lives until the process ends.
    Runtime& runtime();

private:
    friend class AppBuilder;
    explicit Application(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

/// What hooks and handlers see of the running application.
class AppHandle {
public:
    explicit AppHandle(Application::State& state) : m_state(state) {}
    Window* get_window(std::string_view label);
    const manifest::Icon* default_window_icon() const;
    Runtime& runtime();
    /// Queues the exit: the loop ends, facilities are told, the process ends
    /// with `status`.
    void request_exit(int status);
    /// Keeps the tray icon until the process ends.
    void keep_tray_icon(std::unique_ptr<TrayIcon> tray);
    TrayIcon* tray_icon();

private:
    Application::State& m_state;
};

/// A window of the application. Requests return whether they were handed to
/// GTK; their effect comes later, from the main loop.
class Window {
public:
    virtual ~Window() = default;
    virtual std::string_view label() const = 0;
    virtual bool show() = 0;
    virtual bool hide() = 0;
    virtual bool minimize() = 0;
    virtual bool unminimize() = 0;
    /// Dropped while the window is hidden or minimised.
    virtual bool focus() = 0;
    virtual bool set_title(std::string_view title) = 0;
    /// Dispatches a "native-message" event with `json_detail`, a JSON text, as
    /// its detail on the page's window. False, sending nothing, when
    /// `json_detail` is no JSON: it is written into a script.
    virtual bool post_to_page(std::string_view json_detail) = 0;
    /// Asks the user for a file to save to, in the desktop's save dialog over
    /// this window; returns at once, and `answer` runs once, on the main
    /// thread, when the dialog is answered.
    virtual void choose_save_path(SaveDialogRequest request, SaveDialogAnswer answer) = 0;
};

}  // namespace framework
