#pragma once
// Runs sni_watcher.py as a child process and speaks its line protocol. While
// it waits for a reply it runs the GTK main loop, since the watcher calls back
// into this process's tray icon.

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include "glib/glib_handle.hpp"

namespace tray_test {

class SniWatcherProcess {
public:
    /// Starts the watcher and waits until it owns org.kde.StatusNotifierWatcher.
    static std::expected<std::unique_ptr<SniWatcherProcess>, std::string> start();

    SniWatcherProcess(const SniWatcherProcess&) = delete;
    SniWatcherProcess& operator=(const SniWatcherProcess&) = delete;
    /// Kills the process if it still runs.
    ~SniWatcherProcess();

    /// Sends one command line; the JSON of an "ok" reply, or the error text.
    std::expected<nlohmann::json, std::string> command(std::string_view line,
                                                       std::chrono::milliseconds timeout = std::chrono::seconds(10));

    /// Ends the process at once and waits for it, as a crashing tray host would.
    void kill();

private:
    explicit SniWatcherProcess(glib::GObjectPtr<GSubprocess> process);
    std::expected<std::string, std::string> read_line(std::chrono::milliseconds timeout);

    glib::GObjectPtr<GSubprocess> m_process;
    glib::GObjectPtr<GDataInputStream> m_output;
};

}  // namespace tray_test
