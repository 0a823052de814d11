/*
 * Runs the watcher script as a child with piped stdin and stdout and exchanges one line each way
 * per command. start() spawns it and returns an object only after the first line reads "ready";
 * command() then writes a line and takes the next output line as its reply, so commands must not
 * overlap. Both wait through read_line(), which turns an asynchronous GIO read into a bounded wait
 * that keeps the main loop running. kill() drops the process handle, after which command() returns
 * an error.
 */
#include "sni_watcher_process.hpp"

#include <optional>

#include "main_loop.hpp"

namespace tray_test {

using glib::GErrorPtr;
using glib::GObjectPtr;

std::expected<std::unique_ptr<SniWatcherProcess>, std::string> SniWatcherProcess::start() {
    GError* raw_error = nullptr;
    auto process = GObjectPtr<GSubprocess>::adopt(
        g_subprocess_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE),
                         &raw_error, SYSTEM_PYTHON, SNI_WATCHER_SCRIPT, nullptr));
    if (!process) {
        GErrorPtr error(raw_error);
        return std::unexpected(std::string("cannot start the watcher: ") + error->message);
    }
    // The constructor is private, which std::make_unique cannot reach. From here on the destructor
    // ends the child, so both early returns below leave no process behind.
    std::unique_ptr<SniWatcherProcess> watcher(new SniWatcherProcess(std::move(process)));
    auto first = watcher->read_line(std::chrono::seconds(10));
    if (!first) return std::unexpected(first.error());
    if (*first != "ready") return std::unexpected("the watcher did not start: " + *first);
    return watcher;
}

SniWatcherProcess::SniWatcherProcess(GObjectPtr<GSubprocess> process)
    : m_process(std::move(process)),
      m_output(
          GObjectPtr<GDataInputStream>::adopt(g_data_input_stream_new(g_subprocess_get_stdout_pipe(m_process.get())))) {
}

SniWatcherProcess::~SniWatcherProcess() {
    kill();
}

// Does nothing the second time, so the destructor may follow an explicit kill(). The wait after
// the forced exit means the process has ended when this returns.
void SniWatcherProcess::kill() {
    if (!m_process) return;
    g_subprocess_force_exit(m_process.get());
    g_subprocess_wait(m_process.get(), nullptr, nullptr);
    m_process = {};
}

std::expected<nlohmann::json, std::string> SniWatcherProcess::command(std::string_view line,
                                                                      std::chrono::milliseconds timeout) {
    if (!m_process) return std::unexpected("the watcher is not running");
    const std::string text = std::string(line) + "\n";
    GError* raw_error = nullptr;
    if (!g_output_stream_write_all(g_subprocess_get_stdin_pipe(m_process.get()), text.data(), text.size(), nullptr,
                                   nullptr, &raw_error)) {
        GErrorPtr error(raw_error);
        return std::unexpected(std::string("cannot write to the watcher: ") + error->message);
    }
    auto reply = read_line(timeout);
    if (!reply) return std::unexpected(reply.error());
    // "ok [1]" yields the array [1]; a reply without the "ok " prefix is returned whole as the
    // error text.
    if (reply->starts_with("ok ")) return nlohmann::json::parse(reply->substr(3));
    return std::unexpected(*reply);
}

std::expected<std::string, std::string> SniWatcherProcess::read_line(std::chrono::milliseconds timeout) {
    struct Read {
        bool done = false;
        std::optional<std::string> line;
        std::string error;
    } read;
    auto cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    g_data_input_stream_read_line_async(
        m_output.get(), G_PRIORITY_DEFAULT, cancellable.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* read = static_cast<Read*>(data);
            GError* raw_error = nullptr;
            glib::GCharPtr line(
                g_data_input_stream_read_line_finish_utf8(G_DATA_INPUT_STREAM(source), result, nullptr, &raw_error));
            // A null line has two causes: a failed or cancelled read sets the error, while the end
            // of the stream leaves it null.
            GErrorPtr error(raw_error);
            if (line) {
                read->line = line.get();
            } else {
                read->error = error ? error->message : "the watcher closed its output";
            }
            read->done = true;
        },
        &read);
    if (!run_main_loop_until([&] { return read.done; }, timeout)) {
        // The callback refers to `read`: let it run before returning.
        g_cancellable_cancel(cancellable.get());
        // Cancelling only makes the read finish with an error; its callback still needs the main
        // loop to run.
        run_main_loop_until([&] { return read.done; }, std::chrono::seconds(5));
        return std::unexpected("no answer from the watcher in time");
    }
    if (!read.line) return std::unexpected(read.error);
    return *read.line;
}

}  // namespace tray_test
