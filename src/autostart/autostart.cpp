#include "autostart/autostart.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files.hpp"
#include "platform/user_folders.hpp"
#include "utf8/utf8.hpp"

namespace autostart {
namespace {

namespace fs = std::filesystem;

/// The Exec value for `program`: "/usr/bin/app" as it is, "/opt/my app/app"
/// as "\"/opt/my app/app\"" with `"`, `` ` ``, `$` and `\` escaped inside the
/// quotes, "%" doubled; then every backslash doubled once more, as the
/// format's string values escape it.
std::string exec_value(const std::string& program) {
    constexpr std::string_view reserved = " \t\"'\\><~|&;$*?#()`";
    std::string argument;
    const bool quote = program.find_first_of(reserved) != std::string::npos;
    if (quote) argument += '"';
    for (char c : program) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += '\\';
        argument += c;
        if (c == '%') argument += '%';
    }
    if (quote) argument += '"';
    std::string value;
    for (char c : argument) {
        value += c;
        if (c == '\\') value += '\\';
    }
    return value;
}

bool is_executable_file(const fs::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::expected<fs::path, std::string> autostart_directory(const platform::EnvironmentLookup& environment) {
    auto home = platform::config_home(environment);
    if (!home) return std::unexpected("no autostart folder: " + home.error());
    return *home / "autostart";
}

fs::path autostart_file(const fs::path& directory, std::string_view identifier) {
    return directory / (std::string(identifier) + ".desktop");
}

std::expected<fs::path, std::string> running_program() {
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected("cannot read the running program's path: " + error.message());
    return program;
}

std::expected<fs::path, std::string> program_to_start(const fs::path& running) {
    const std::string path = running.string();
    if (!running.is_absolute()) return std::unexpected("the program's path is not absolute: " + path);
    // Checked first: a program may be named so.
    if (is_executable_file(running)) return running;
    // What the kernel appends to the link of a program that was removed or
    // replaced while it ran: an upgrade puts the new program at the old path.
    constexpr std::string_view deleted = " (deleted)";
    if (!path.ends_with(deleted)) return std::unexpected(path + " is not an executable file");
    const fs::path installed = path.substr(0, path.size() - deleted.size());
    if (is_executable_file(installed)) return installed;
    return std::unexpected("the running program was replaced or removed, and " + installed.string() +
                           " is not an executable file now");
}

std::expected<std::string, std::string> autostart_entry(std::string_view desktop_entry, const fs::path& program) {
    const std::string path = program.string();
    if (!program.is_absolute()) return std::unexpected("the program's path is not absolute: " + path);
    if (!utf8::is_valid(path))
        return std::unexpected("the program's path is not UTF-8, which a desktop entry cannot hold");
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return std::unexpected("the program's path holds a control character");
    }
    std::string result;
    bool in_main_group = false;
    std::size_t start = 0;
    while (start < desktop_entry.size()) {
        std::size_t end = desktop_entry.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = desktop_entry.size();
        const std::string_view line = desktop_entry.substr(start, end - start);
        if (line.starts_with("[")) in_main_group = line == "[Desktop Entry]";
        if (in_main_group && line.starts_with("Exec="))
            result += "Exec=env " + std::string(started_at_login_variable) + "=1 " + exec_value(path);
        else
            result += line;
        if (!last) result += '\n';
        start = end + 1;
    }
    return result;
}

bool autostart_enabled(const fs::path& file) {
    std::error_code error;
    return fs::is_regular_file(file, error);
}

std::expected<void, std::string> enable_autostart(const fs::path& file, std::string_view contents) {
    // Replaced atomically, so a session that starts meanwhile sees the old
    // entry or the new one, never half of one. The folder is shared with
    // other programs' entries: its mode stays as it is.
    if (auto replaced = platform::replace_file(file, contents, 0644, platform::FolderAccess::as_found); !replaced)
        return std::unexpected("cannot write " + file.string() + ": " + replaced.error());
    return {};
}

std::expected<void, std::string> enable_autostart_for(const fs::path& file, std::string_view desktop_entry,
                                                      const fs::path& running) {
    auto program = program_to_start(running);
    if (!program) return std::unexpected(program.error());
    auto entry = autostart_entry(desktop_entry, *program);
    if (!entry) return std::unexpected(entry.error());
    return enable_autostart(file, *entry);
}

std::expected<void, std::string> disable_autostart(const fs::path& file) {
    if (unlink(file.c_str()) != 0 && errno != ENOENT)
        return std::unexpected("cannot remove " + file.string() + ": " + platform::errno_text(errno));
    return {};
}

bool started_at_login(const std::optional<std::string>& variable) {
    return variable == "1";
}

bool start_hidden(bool started_at_login, bool tray_watcher_present) {
    return started_at_login && tray_watcher_present;
}

}  // namespace autostart
