/*
 * Builds the argument vector that opens ssh to a peer in the desktop's terminal, and starts it. A
 * `ProgramLookup`, such as the one `path_lookup` makes, lets `terminal_command` find the terminal;
 * `ssh_in_terminal` appends the checked ssh words to that command, and `start_detached` runs the
 * result. The functions share no state, and faults come back as text for the caller to show or
 * drop.
 */
#include "peer_actions/terminal.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <glib.h>

#include "glib/glib_handle.hpp"
#include "peer_actions/peer_host.hpp"

namespace peer_actions {
namespace {

bool is_executable_file(const std::string& path) {
    struct stat status {};
    // A folder can pass the X_OK test as well, where it means search permission, hence the test
    // for a regular file. stat follows links, so a link to a program counts.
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
        // The fallback serves an unset PATH only. One that is set but empty gives a single empty
        // entry, and nothing is found.
        const std::string path_list = environment("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
        std::size_t start = 0;
        while (start <= path_list.size()) {
            // With no further colon, find gives npos, which min turns into the end of the list.
            // For "/a:/b" the entries are cut at 0–2 and 3–5; `start` then becomes 6, past the
            // size of 5, and the loop ends.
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
    // Takes the program and its arguments directly, so no "-e" follows it, unlike the two other
    // choices.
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
    // A successful parse yields at least one word, so the first is there to read.
    const std::string name = words.get()[0];
    // A relative path would be taken from the app's working folder, which says nothing of the user's terminal.
    if (name.find('/') != std::string::npos && name.front() != '/')
        return std::unexpected("TERMINAL names a relative program: " + name);
    auto program = find_program(name);
    if (!program) return std::nullopt;
    Command command{*program};
    // Starts at 1 because the path that was found already stands in for word 0.
    for (int i = 1; i < count; ++i) command.emplace_back(words.get()[i]);
    command.emplace_back("-e");
    return command;
}

std::optional<std::string> ssh_user_problem(std::string_view user) {
    if (user.empty()) return "The SSH user is empty";
    if (user.size() > 32) return "The SSH user is longer than 32 characters";
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // This also keeps out a leading '-', with which ssh could take the login for an option.
    if (!lower(user.front()) && user.front() != '_')
        return "The SSH user must start with a lower-case letter or '_'";
    for (char c : user) {
        if (!lower(c) && !digit(c) && c != '_' && c != '.' && c != '-')
            return "The SSH user may hold only lower-case letters, digits, '_', '.' and '-'";
    }
    return std::nullopt;
}

std::optional<std::string> ssh_port_problem(std::string_view port) {
    // The test for an empty port comes first, and the condition below relies on it: `port.front()`
    // is not reached when there is no character to read.
    const bool digits = !port.empty() && std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; });
    // Five digits at most, and no leading zero: ssh would read "022" as 22, the user meant something else.
    if (!digits || port.size() > 5 || port.front() == '0') return "The SSH port must be a number from 1 to 65535";
    // The length check above keeps the value at 99999 or less, so stoi cannot overflow. "65536"
    // gets as far as this line and is refused here; "0" has already failed as a leading zero.
    if (std::stoi(std::string(port)) > 65535) return "The SSH port must be a number from 1 to 65535";
    return std::nullopt;
}

std::expected<std::vector<std::string>, std::string> ssh_in_terminal(std::vector<std::string> terminal,
                                                                     std::string_view host, std::string_view user,
                                                                     std::string_view port) {
    // The checks all come before the first append, so a command is either complete or not
    // returned.
    if (auto problem = host_problem(host)) return std::unexpected(*problem);
    if (!user.empty())
        if (auto problem = ssh_user_problem(user)) return std::unexpected(*problem);
    if (!port.empty())
        if (auto problem = ssh_port_problem(port)) return std::unexpected(*problem);
    terminal.emplace_back("ssh");
    if (!port.empty()) {
        terminal.emplace_back("-p");
        terminal.emplace_back(port);
    }
    // User "root", host "peer" and port "2222" add the words "ssh", "-p", "2222" and "root@peer".
    terminal.emplace_back(user.empty() ? std::string(host) : std::string(user) + "@" + std::string(host));
    return terminal;
}

std::expected<void, std::string> start_detached(const std::vector<std::string>& argv) {
    std::vector<char*> arguments;
    // GLib wants an array of `char*` ended by a null pointer. These pointers borrow the strings of
    // `argv`, which therefore has to hold at least the program and outlive the call.
    for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    glib::GErrorSlot error;
    // argv[0] is a path already: no search. Without DO_NOT_REAP_CHILD GLib leaves no zombie behind.
    const auto flags = G_SPAWN_STDIN_FROM_DEV_NULL;
    if (!g_spawn_async(nullptr, arguments.data(), nullptr, flags, nullptr, nullptr, nullptr, error.out()))
        return std::unexpected("Could not start " + argv.front() + ": " + error.message());
    // Success means that the program was started; how it ends is not reported.
    return {};
}

}  // namespace peer_actions
