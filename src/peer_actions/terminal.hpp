#pragma once
// The desktop's terminal, and the argument vector that runs a program in it.
// Never a shell: every argument stays one argument.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.hpp"

namespace peer_actions {

/// Finds an executable by name on PATH (or takes a path as it is); nullopt
/// when there is none. Injected so that tests choose what is installed.
using ProgramLookup = std::function<std::optional<std::string>(std::string_view name)>;

/// Looks through the PATH of `environment`.
ProgramLookup path_lookup(platform::EnvironmentLookup environment);

/// The start of the command line that runs a program in a terminal, in order
/// of preference: `xdg-terminal-exec`; Debian's `x-terminal-emulator -e`;
/// `$TERMINAL -e`. `$TERMINAL` is split into words as a shell would, without
/// one, so "kitty --single-instance" keeps its option before "-e". Nullopt
/// when none of them is there; the error says why `$TERMINAL` is refused: it
/// does not split, or its program is a relative path.
std::expected<std::optional<std::vector<std::string>>, std::string> terminal_command(
    const platform::EnvironmentLookup& environment, const ProgramLookup& find_program);

/// Why `user` may not go to ssh as the login name: it must match
/// `[a-z_][a-z0-9_.-]*` and be at most 32 characters. Nullopt when it may.
std::optional<std::string> ssh_user_problem(std::string_view user);

/// Why `port` may not go to ssh as the port: it must be a decimal number
/// from 1 to 65535, without a sign or leading zeros. Nullopt when it may.
std::optional<std::string> ssh_port_problem(std::string_view port);

/// `terminal` followed by "ssh", then "-p" and `port` where it is not empty,
/// then `user`@`host`, or `host` alone where `user` is empty; once `host`
/// passes host_problem and the user and port their checks.
std::expected<std::vector<std::string>, std::string> ssh_in_terminal(std::vector<std::string> terminal,
                                                                     std::string_view host,
                                                                     std::string_view user = {},
                                                                     std::string_view port = {});

/// Starts `argv` as a process of its own (no shell), detached; the error says
/// why it could not start.
std::expected<void, std::string> start_detached(const std::vector<std::string>& argv);

}  // namespace peer_actions
