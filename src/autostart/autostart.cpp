#include "lib/quick_menu/autostart.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace quick_menu {
namespace {

namespace fs = std::filesystem;

bool absolute(const char* path) {
    return path && path[0] == '/';
}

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

std::string errno_text(int error) {
    return std::strerror(error);
}

}  // namespace

std::expected<fs::path, std::string> autostart_directory(const char* xdg_config_home, const char* home) {
    if (absolute(xdg_config_home)) return fs::path(xdg_config_home) / "autostart";
    if (absolute(home)) return fs::path(home) / ".config" / "autostart";
    return std::unexpected("no autostart folder: neither XDG_CONFIG_HOME nor HOME is an absolute path");
}

fs::path autostart_file(const fs::path& directory, std::string_view identifier) {
    return directory / (std::string(identifier) + ".desktop");
}

std::expected<std::string, std::string> autostart_entry(std::string_view desktop_entry, const fs::path& program) {
    const std::string path = program.string();
    if (!program.is_absolute()) return std::unexpected("the program's path is not absolute: " + path);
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
            result += "Exec=" + exec_value(path);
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
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) return std::unexpected("cannot create " + file.parent_path().string() + ": " + error.message());

    // Written beside the entry and renamed over it, so a session that starts
    // meanwhile sees the old entry or the new one, never half of one.
    std::string temporary = file.string() + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return std::unexpected("cannot write " + file.string() + ": " + errno_text(errno));
    fchmod(fd, 0644);
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t n = write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int saved = errno;
            close(fd);
            unlink(temporary.c_str());
            return std::unexpected("cannot write " + file.string() + ": " + errno_text(saved));
        }
        written += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) {
        const int saved = errno;
        unlink(temporary.c_str());
        return std::unexpected("cannot write " + file.string() + ": " + errno_text(saved));
    }
    if (rename(temporary.c_str(), file.c_str()) != 0) {
        const int saved = errno;
        unlink(temporary.c_str());
        return std::unexpected("cannot write " + file.string() + ": " + errno_text(saved));
    }
    return {};
}

std::expected<void, std::string> disable_autostart(const fs::path& file) {
    if (unlink(file.c_str()) != 0 && errno != ENOENT)
        return std::unexpected("cannot remove " + file.string() + ": " + errno_text(errno));
    return {};
}

}  // namespace quick_menu
