#include "peer_actions/terminal.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include "glib/glib_handle.hpp"
#include "peer_actions/peer_host.hpp"

namespace peer_actions {
namespace {

bool is_executable_file(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

ProgramLookup path_lookup(platform::EnvironmentLookup environment) {
    return [environment = std::move(environment)](std::string_view name) -> std::optional<std::string> {
        if (name.empty()) return std::nullopt;
        if (name.find('/') != std::string_view::npos) {
            std::string path(name);
            return is_executable_file(path) ? std::optional(path) : std::nullopt;
        }
        const std::string path_list = environment("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
        std::size_t start = 0;
        while (start <= path_list.size()) {
            const std::size_t end = std::min(path_list.find(':', start), path_list.size());
            const std::string folder = path_list.substr(start, end - start);
            // An empty entry means the working folder, which is no place to take a program from.
            if (!folder.empty() && folder.front() == '/') {
                const std::string candidate = folder + "/" + std::string(name);
                if (is_executable_file(candidate)) return candidate;
            }
            start = end + 1;
        }
        return std::nullopt;
    };
}

std::expected<std::optional<std::vector<std::string>>, std::string> terminal_command(
    const platform::EnvironmentLookup& environment, const ProgramLookup& find_program) {
    using Command = std::vector<std::string>;
    if (auto program = find_program("xdg-terminal-exec")) return Command{*program};
    if (auto program = find_program("x-terminal-emulator")) return Command{*program, "-e"};
    const auto named = environment("TERMINAL");
    if (!named) return std::nullopt;
    int count = 0;
    char** parsed = nullptr;
    glib::GErrorSlot error;
    if (!g_shell_parse_argv(named->c_str(), &count, &parsed, error.out())) {
        // Empty, or white space alone: no terminal named.
        if (g_error_matches(error.get(), G_SHELL_ERROR, G_SHELL_ERROR_EMPTY_STRING)) return std::nullopt;
        return std::unexpected("TERMINAL could not be split into words: " + error.message());
    }
    const glib::GHandle<char*, g_strfreev> words(parsed);
    const std::string name = words.get()[0];
    // A relative path would be taken from the app's working folder, which says nothing of the user's terminal.
    if (name.find('/') != std::string::npos && name.front() != '/')
        return std::unexpected("TERMINAL names a relative program: " + name);
    auto program = find_program(name);
    if (!program) return std::nullopt;
    Command command{*program};
    for (int i = 1; i < count; ++i) command.emplace_back(words.get()[i]);
    command.emplace_back("-e");
    return command;
}

std::expected<std::vector<std::string>, std::string> ssh_in_terminal(std::vector<std::string> terminal,
                                                                     std::string_view host) {
    if (auto problem = host_problem(host)) return std::unexpected(*problem);
    terminal.emplace_back("ssh");
    terminal.emplace_back(host);
    return terminal;
}

std::expected<void, std::string> start_detached(const std::vector<std::string>& argv) {
    std::vector<char*> arguments;
    for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    glib::GErrorSlot error;
    // argv[0] is a path already: no search. Without DO_NOT_REAP_CHILD GLib leaves no zombie behind.
    const auto flags = G_SPAWN_STDIN_FROM_DEV_NULL;
    if (!g_spawn_async(nullptr, arguments.data(), nullptr, flags, nullptr, nullptr, nullptr, error.out()))
        return std::unexpected("Could not start " + argv.front() + ": " + error.message());
    return {};
}

}  // namespace peer_actions
