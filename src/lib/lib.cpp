#include "lib/lib.hpp"

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <glib.h>
#include <gtk/gtk.h>

#include "autostart/autostart.hpp"
#include "desktop_notifications/desktop_notifications.hpp"
#include "framework/clipboard.hpp"
#include "glib/glib_handle.hpp"
#include "framework/main_thread.hpp"
#include "framework/settings/settings_store_facility.hpp"
#include "framework/tray/tray.hpp"
#include "identity/app_identity.hpp"
#include "lib/commands/commands.hpp"
#include "lib/desktop_appearance.hpp"
#include "lib/save_dialogs.hpp"
#include "lib/tray_menu_controller.hpp"
#include "lib/wake_notice.hpp"
#include "manifest/app_manifest.hpp"
#include "platform/environment.hpp"
#include "velmora/api/http_engine.hpp"

namespace shell {
namespace {

[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    _exit(101);
}

constexpr std::size_t startup_stack_size = 8 * 1024 * 1024;

// The manifest is built on a thread of its own with a large stack, then handed back.
manifest::AppManifest build_manifest_on_startup_thread() {
    struct Job {
        manifest::AppManifest manifest;
        bool failed = false;
    } job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, startup_stack_size);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
            auto& job = *static_cast<Job*>(data);
            try {
                job.manifest = manifest::build_manifest();
            } catch (...) {
                job.failed = true;
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (created != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(created));
    pthread_join(thread, nullptr);
    if (job.failed) fatal("the application context failed while it was being created on the start-up thread");
    return job.manifest;
}

/// Hands `uri` to the desktop's handler for its scheme, as a link is opened.
void open_uri_on_main_thread(std::string uri, framework::Reply reply) {
    framework::post_to_main_thread([uri = std::move(uri), reply = std::move(reply)]() mutable {
        glib::GErrorSlot error;
        if (gtk_show_uri_on_window(nullptr, uri.c_str(), GDK_CURRENT_TIME, error.out()))
            reply.resolve("null");
        else
            reply.reject("Could not open " + uri + ": " + error.message());
    });
}

// A large account's answer and kept list are texts of several MB, made and
// freed on worker threads. glibc raises its mmap threshold to the largest
// block freed, after which such blocks come from per-thread arenas that keep
// the memory; a fixed threshold hands each one back when it is freed.
constexpr int large_block_bytes = 1 << 20;

// glibc gives each thread that allocates an arena of its own, up to eight per
// core, and an arena keeps the pages of what was freed in it. The runtime has
// a worker per core, and each refresh's records are made and freed on
// whichever worker runs it: on a machine of many cores the process would
// hold megabytes in each of many arenas. Its threads share two instead.
constexpr int arena_count = 2;

/// How long a start at login waits to learn whether a tray is there, before
/// the window would be shown.
constexpr std::chrono::milliseconds tray_check_limit{500};

/// Whether this start came from the "Start at login" entry. The variable is
/// taken out of the environment, so that a terminal or a browser the app
/// starts does not hand it on. Called before any thread starts.
bool take_started_at_login() {
    const std::string name(autostart::started_at_login_variable);
    const bool at_login = autostart::started_at_login(platform::process_environment(name));
    unsetenv(name.c_str());
    return at_login;
}

[[noreturn]] void start(framework::BuildOptions options, std::optional<std::filesystem::path> save_dialog_answer) {
    // Before the threads start.
    const bool started_at_login = take_started_at_login();
    mallopt(M_ARENA_MAX, arena_count);
    mallopt(M_MMAP_THRESHOLD, large_block_bytes);
    // Before GTK starts: GTK names the window after the program (the X11
    // WM_CLASS, the Wayland app id), and the desktop matches that name to the
    // desktop entry, which is named after the identifier. The GtkApplication
    // gets no identifier of its own, so that no single-instance rule applies.
    g_set_prgname(std::string(identity::identifier).c_str());

    // The HTTP engine hands its completions to the runtime, which only exists
    // once the application is built; commands cannot arrive before that.
    std::optional<velmora::HttpEngine> http;
    std::optional<CommandServices> services;
    const desktop_notifications::DesktopNotifications notifications;
    framework::Runtime keyring_worker(1);
    framework::Runtime notification_worker(1);

    auto clipboard = std::make_unique<framework::ClipboardFacility>();
    std::optional<std::filesystem::path> autostart_file;
    if (auto folder = autostart::autostart_directory(platform::process_environment))
        autostart_file = autostart::autostart_file(*folder, identity::identifier);
    // The facility lives as long as the application, which lives until the process ends.
    TrayMenuController tray_menu(*clipboard, notifications, notification_worker, std::move(autostart_file));
    DesktopAppearance appearance;
    SaveDialogs save_dialogs(std::move(save_dialog_answer));
    WakeNotice wake_notice;

    framework::AppBuilder builder;
    builder.register_facility(std::move(clipboard))
        .register_facility(std::make_unique<framework::SettingsStoreFacility>())
        .command_handler([&services](framework::Invocation& invocation, framework::Runtime& runtime) {
            return dispatch_command(command_table(), *services, runtime, invocation);
        })
        .setup([&tray_menu, &appearance, &wake_notice, &save_dialogs](framework::AppHandle& app) {
            appearance.attach(app);
            save_dialogs.attach(app);
            wake_notice.attach(app);
            return setup_tray(app, tray_menu);
        })
        .add_window_event_hook(hide_on_close)
        .add_window_event_hook(
            [&tray_menu](framework::AppHandle&, framework::Window&, const framework::WindowEvent& event) {
                if (event.kind() == framework::WindowEventKind::page_lost) tray_menu.forget_page();
            })
        .options(options);

    auto manifest = build_manifest_on_startup_thread();
    // Only a start at login asks the bus: a start by hand shows the window at once.
    if (autostart::start_hidden(started_at_login,
                                started_at_login && framework::status_notifier_watcher_present(tray_check_limit)))
        manifest.window.visible = false;
    auto app = std::move(builder).build(std::move(manifest));
    if (!app) fatal(app.error());
    // Judging and parsing a large body runs on a worker, not on the I/O thread.
    http.emplace(velmora::HttpEngineOptions{
        .executor = [&runtime = (*app)->runtime()](velmora::HttpJob job) { runtime.spawn(std::move(job)); }});
    services.emplace(CommandServices{
        .http = *http,
        .keyring_worker = keyring_worker,
        .notification_worker = notification_worker,
        .show_tray_summary =
            [&tray_menu](std::optional<quick_menu::TraySummary> summary) {
                tray_menu.post_summary(std::move(summary));
            },
        .show_tray_health = [&tray_menu](quick_menu::TrayHealth health) { tray_menu.post_health(std::move(health)); },
        .notifications = &notifications,
        .open_uri = open_uri_on_main_thread,
        .desktop_color_scheme = [&appearance](framework::Reply reply) { appearance.answer(std::move(reply)); },
        .choose_save_path = [&save_dialogs](file_export::SaveOffer offer, SaveChosen chosen) {
            save_dialogs.choose(std::move(offer), std::move(chosen));
        }});
    // run() never returns, so everything above lives until the process ends.
    (*app)->run();
}

}  // namespace

void run() {
    start({}, std::nullopt);
}

void run_for_automation(std::optional<std::filesystem::path> save_dialog_answer) {
    start({.automation_allowed = true}, std::move(save_dialog_answer));
}

}  // namespace shell
