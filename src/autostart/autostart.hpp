#pragma once
// "Start at login": an XDG autostart entry that holds the program's desktop
// entry with its Exec line pointing at the running program. Blocking file
// work: call it off the main thread.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.hpp"

namespace autostart {

/// "<config home>/autostart": "$XDG_CONFIG_HOME/autostart" when that variable
/// is an absolute path, else "$HOME/.config/autostart"; fails when neither
/// gives an absolute path.
std::expected<std::filesystem::path, std::string> autostart_directory(const platform::EnvironmentLookup& environment);

/// The entry's file in `directory`: "<identifier>.desktop".
std::filesystem::path autostart_file(const std::filesystem::path& directory, std::string_view identifier);

/// The running program's path, as /proc/self/exe reads it: once an upgrade
/// has replaced or removed the program, "<path> (deleted)".
std::expected<std::filesystem::path, std::string> running_program();

/// The program an autostart entry may start, for `running` as
/// `running_program` reads it: `running` itself while it is an executable
/// regular file; else, for "<path> (deleted)", the program installed at
/// <path> now, if that is an executable regular file. Fails, with the reason,
/// when neither can run, and for a path that is not absolute.
std::expected<std::filesystem::path, std::string> program_to_start(const std::filesystem::path& running);

/// The environment variable the entry sets for the program it starts, so that
/// a start at login can be told from a start by hand (the program takes no
/// options). Its value is "1".
inline constexpr std::string_view started_at_login_variable = "VELMORA_CLIENTS_STARTED_AT_LOGIN";

/// `desktop_entry` with each "Exec=" line of its [Desktop Entry] group
/// replaced by one that starts `program` through `env` with
/// `started_at_login_variable` set, the path quoted as the desktop entry
/// format requires. Fails for a program path that is not absolute, is not UTF-8 (a
/// desktop entry is UTF-8 throughout) or holds a control character.
std::expected<std::string, std::string> autostart_entry(std::string_view desktop_entry,
                                                        const std::filesystem::path& program);

/// Whether `file` is there as a regular file (or a link to one).
bool autostart_enabled(const std::filesystem::path& file);

/// Writes `contents` to `file` (replacing it atomically), creating its folder
/// as needed.
std::expected<void, std::string> enable_autostart(const std::filesystem::path& file, std::string_view contents);

/// Writes to `file` the entry (`desktop_entry` made by `autostart_entry`) that
/// starts the program `program_to_start` chooses for `running`. Fails with
/// the reason, writing nothing, when there is no such program.
std::expected<void, std::string> enable_autostart_for(const std::filesystem::path& file, std::string_view desktop_entry,
                                                      const std::filesystem::path& running);

/// Removes `file`; one that is not there is fine.
std::expected<void, std::string> disable_autostart(const std::filesystem::path& file);

/// Whether the program was started by the entry: `started_at_login_variable`
/// as the process found it.
bool started_at_login(const std::optional<std::string>& variable);

/// Whether the window stays hidden at start: only for a start by the entry,
/// and only while a tray can show the icon (a watcher of status notifier
/// items is on the session bus), since a hidden window without a tray could
/// not be reached.
bool start_hidden(bool started_at_login, bool tray_watcher_present);

}  // namespace autostart
