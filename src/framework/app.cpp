/*
 * Collects the parts of an application in a builder, turns them into one heap-allocated state, and
 * drives the GTK main loop over it until the process ends. Building initialises GTK first and then
 * the facilities; the window and tray do not exist yet at that point. Running creates the window
 * on activation and then calls the setup hook, so the hook can already find the window. Hooks, GTK
 * callbacks and queued exits all reach the same state by reference or pointer, so it must stay at
 * one address. After the loop, facilities are told before the tray and window are destroyed.
 */
#include "framework/app.hpp"

#include <unistd.h>
#include <cstdio>

#include <gtk/gtk.h>

#include "glib/glib_handle.hpp"
#include "framework/main_thread.hpp"
#include "framework/tray/tray.hpp"
#include "framework/scheme.hpp"
#include "framework/web_window.hpp"

namespace framework {

struct AppBuilder::Parts {
    // Registration order is kept and used for both initialisation and exit. The window's bridge
    // views this vector through a span, so it must not grow or shrink once the window exists.
    std::vector<std::unique_ptr<Facility>> facilities;
    // The default takes no call, so the bridge rejects each unprefixed command as not found.
    CommandHandler command_handler = [](Invocation&, Runtime&) { return false; };
    SetupHook setup = [](AppHandle&) -> std::expected<void, std::string> { return {}; };
    std::vector<WindowEventHook> window_event_hooks;
    BuildOptions options;
};

struct Application::State {
    manifest::AppManifest manifest;
    AppBuilder::Parts parts;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<FacilityContext> facility_context;
    glib::GObjectPtr<GtkApplication> gtk_app;
    std::unique_ptr<WebWindow> main_window;
    std::unique_ptr<TrayIcon> tray;
    int exit_status = 0;
};

AppBuilder::AppBuilder() : m_parts(std::make_unique<Parts>()) {}
AppBuilder::~AppBuilder() = default;
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;

AppBuilder& AppBuilder::register_facility(std::unique_ptr<Facility> facility) {
    m_parts->facilities.push_back(std::move(facility));
    return *this;
}

// A second call replaces the handler, as with the setup hook and the options; facilities and
// window event hooks accumulate instead.
AppBuilder& AppBuilder::command_handler(CommandHandler handler) {
    m_parts->command_handler = std::move(handler);
    return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
    m_parts->setup = std::move(hook);
    return *this;
}

AppBuilder& AppBuilder::add_window_event_hook(WindowEventHook hook) {
    m_parts->window_event_hooks.push_back(std::move(hook));
    return *this;
}

AppBuilder& AppBuilder::options(BuildOptions options) {
    m_parts->options = options;
    return *this;
}

// Consumes the builder: its parts move into the new state, leaving a null pointer behind, so no
// other builder method may be called afterwards.
std::expected<std::unique_ptr<Application>, std::string> AppBuilder::build(manifest::AppManifest manifest) && {
    glib::GErrorSlot error;
    if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, error.out())) {
        return std::unexpected(std::string("Failed to initialize gtk backend!: ") +
                               error.message("no display could be opened"));
    }

    auto state = std::make_unique<Application::State>();
    state->manifest = manifest;
    state->parts = std::move(*m_parts);
    state->runtime = std::make_unique<Runtime>();
    // No application identifier: every start is an instance of its own.
    state->gtk_app = glib::GObjectPtr<GtkApplication>::adopt(gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE));

    // The context refers to the runtime and to the manifest's identity inside the state, so both
    // are filled in first. Moving the owning pointer into the application later leaves these
    // references valid.
    state->facility_context =
        std::make_unique<FacilityContext>(FacilityContext{*state->runtime, state->manifest.identity});
    // The first failure ends the build: later facilities are not initialised, and no `on_exit`
    // runs for the earlier ones.
    for (auto& facility : state->parts.facilities) {
        if (auto ready = facility->initialise(*state->facility_context); !ready)
            return std::unexpected("error while running the application: " + ready.error());
    }
    return std::unique_ptr<Application>(new Application(std::move(state)));
}

Application::Application(std::unique_ptr<State> state) : m_state(std::move(state)) {}
Application::~Application() = default;

namespace {

// `_exit` skips the usual flushing of stdio buffers, so both streams are flushed by hand or their
// last messages could be lost.
[[noreturn]] void end_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Workers may still run abandoned tasks; no destructor must race them.
    _exit(status);
}

void activate_cb(GApplication*, gpointer data) {
    auto& state = *static_cast<Application::State*>(data);
    const auto& manifest = state.manifest;
    state.main_window = std::make_unique<WebWindow>(WebWindow::Setup{
        .identity = manifest.identity,
        .definition = manifest.window,
        .icon = manifest.default_window_icon,
        .assets = manifest.assets,
        .bridge =
            Bridge::Targets{
                .window_label = std::string(manifest.window.label),
                .permissions = manifest.permissions,
                .facilities = state.parts.facilities,
                .command_handler = &state.parts.command_handler,
                .runtime = state.runtime.get(),
                .window = nullptr,
                .handler_name = std::string(manifest.identity.bridge_handler),
                .app_origin = app_origin_for(manifest.identity.uri_scheme),
            },
        .on_event =
            [&state](Window& window, WindowEventKind kind) {
                // One flag is shared by all hooks for this event and can only be set. If the first
                // of two hooks prevents the close, the second still runs but cannot undo it, and
                // the result is true.
                bool close_prevented = false;
                const WindowEvent event(kind, &close_prevented);
                AppHandle handle(state);
                for (auto& hook : state.parts.window_event_hooks) hook(handle, window, event);
                return close_prevented;
            },
        .automation_allowed = state.parts.options.automation_allowed,
    });
}

}  // namespace

void Application::run() {
    State& state = *m_state;
    // Kept until exit is requested, so hiding the only window does not end the loop.
    g_application_hold(G_APPLICATION(state.gtk_app.get()));
    // Handlers of a signal run in the order they were connected, so the window is created before
    // the setup hook below runs.
    g_signal_connect(state.gtk_app.get(), "activate", G_CALLBACK(activate_cb), &state);
    g_signal_connect(state.gtk_app.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                         auto& state = *static_cast<State*>(data);
                         AppHandle handle(state);
                         if (auto ready = state.parts.setup(handle); !ready) {
                             std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                                          ready.error().c_str());
                             // Ends the process from inside the loop, so the exit steps after
                             // `g_application_run`, including `on_exit`, are skipped.
                             end_process(101);
                         }
                     }),
                     &state);
    g_application_run(G_APPLICATION(state.gtk_app.get()), 0, nullptr);

    // Runs while GTK and the window still exist; the clipboard facility, for example, stores its
    // text through GTK here.
    for (auto& facility : state.parts.facilities) facility->on_exit();
    // Reset explicitly because `end_process` runs no destructors.
    state.tray.reset();
    state.main_window.reset();  // releases the page and its web process
    end_process(state.exit_status);
}

Runtime& Application::runtime() {
    return *m_state->runtime;
}

Window* AppHandle::get_window(std::string_view label) {
    // Gives null before activation as well as for an unknown label. The window stays owned by the
    // state.
    if (m_state.main_window && m_state.main_window->label() == label) return m_state.main_window.get();
    return nullptr;
}

const manifest::Icon* AppHandle::default_window_icon() const {
    return &m_state.manifest.default_window_icon;
}

Runtime& AppHandle::runtime() {
    return *m_state.runtime;
}

void AppHandle::request_exit(int status) {
    // The queued task captures the state, not this handle, which is often a local of a hook and
    // gone by the time the task runs.
    auto* state = &m_state;
    post_to_main_thread([state, status] {
        // Set before the loop is told to quit, since `run` reads it once the loop returns.
        state->exit_status = status;
        g_application_release(G_APPLICATION(state->gtk_app.get()));
        g_application_quit(G_APPLICATION(state->gtk_app.get()));
    });
}

void AppHandle::keep_tray_icon(std::unique_ptr<TrayIcon> tray) {
    m_state.tray = std::move(tray);
}

TrayIcon* AppHandle::tray_icon() {
    return m_state.tray.get();
}

}  // namespace framework
