#pragma once
// Files only their owner may read: read whole, replaced atomically.

#include <cerrno>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <unistd.h>

namespace framework {

/// Owns a file descriptor and closes it once.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    ~UniqueFd() { reset(); }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    /// Closes now and reports close's own error, which can carry a failed write-back.
    int close() {
        const int result = ::close(std::exchange(m_fd, -1));
        return result == 0 ? 0 : errno;
    }

private:
    void reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    int m_fd;
};

/// The text of an errno value.
std::string errno_text(int error);

/// The file's bytes, or nullopt when it cannot be read (missing, a directory, ...).
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

/// Replaces the file at `path` with `bytes`, creating missing directories
/// (0700). The folder that holds the file is made 0700 and the file 0600, also
/// when they were there before with wider modes. The bytes go to a temporary
/// file in the same directory that is synced and renamed over the old file, so
/// a crash leaves either the old or the new file, never a truncated one. On
/// failure the old file is left as it was and the error says which step failed.
std::expected<void, std::string> replace_private_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace framework
