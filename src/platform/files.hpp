#pragma once
// Files the app reads and replaces: only regular files of the user's are
// read, through a link at the file itself only where the caller asks, and
// every write lands atomically.

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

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

/// Why a file could not be read. `missing` is the usual first start.
enum class ReadFailure {
    missing,
    too_large,    // over the size limit
    not_owned,    // a regular file of another user
    not_regular,  // a FIFO, a device, a socket or a folder
    link,         // a link at the file, where none is taken or it leads to no regular file of the user's
    unreadable,
};

/// What open_regular_file makes of a link at the file itself.
enum class LinkAtFile {
    refused,
    /// Followed when it leads, through any chain of links, to a regular file
    /// of the user's; nothing else behind it is ever opened.
    followed_to_own_file,
};

/// Opens `path` for reading without waiting on a FIFO; takes only a regular
/// file owned by this user of at most `max_bytes`. Links in the folders above
/// are followed as usual, a link at the file itself as `links` says.
std::expected<UniqueFd, ReadFailure> open_regular_file(const std::filesystem::path& path, std::size_t max_bytes,
                                                       LinkAtFile links = LinkAtFile::refused);

/// The rest of the open file's bytes, at most `max_bytes` of them (a file
/// that grew past that since it was opened is refused).
std::expected<std::string, ReadFailure> read_open_file(int fd, std::size_t max_bytes);

/// Whether the open file's bytes are exactly `pieces`, one after the other.
/// Its size is looked at first; then it is read from its start a block at a
/// time up to the first difference, never held whole.
bool open_file_holds(int fd, std::span<const std::string_view> pieces);

/// open_regular_file and read_open_file in one.
std::expected<std::string, ReadFailure> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes,
                                                          LinkAtFile links = LinkAtFile::refused);

/// The regular file of the user's that a link at `path` leads to, through any
/// chain of links, as an absolute path without links; none when `path` is no
/// link or leads anywhere else. What a replace_file of that file then renames
/// over is the target itself, never a link.
std::optional<std::filesystem::path> own_file_behind_link(const std::filesystem::path& path);

/// `requested` less what the process's umask takes away, as a file created
/// with open(…, requested) would get. Read from /proc/self/status, since
/// umask() itself can only be read by changing it for every thread; 022 where
/// the kernel does not say.
mode_t mode_under_umask(mode_t requested);

/// What a replaced file's folder gets.
enum class FolderAccess {
    /// Made 0700 when it is not (a file the user's alone lives there).
    owner_only,
    /// Left as it is (a shared folder such as ~/.config/autostart).
    as_found,
};

/// Replaces the file at `path` with `bytes`, creating missing folders (0700).
/// The bytes go to a temporary file (created with O_EXCL, never through a
/// link) in the same folder, which gets `mode`, is synced and renamed over the
/// old file, and then the folder is synced: a crash leaves either the old or
/// the new file, never a truncated one. A link at `path` is replaced, its
/// target left alone; a folder that is a link is never chmodded. Temporary
/// files of this name that an earlier crash left are removed. On failure the
/// old file is left as it was and the error says which step failed.
std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                                              FolderAccess folder);

/// replace_file with the bytes given as `pieces`, written one after the
/// other: a large text need not be copied behind a header first.
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::span<const std::string_view> pieces, mode_t mode,
                                              FolderAccess folder);

/// Writes `bytes` to the existing file at `path` from offset `at_size`, the
/// end its writer knows, and syncs them: bytes past that end (a write cut
/// short) are cut off first. Only a regular file of the user's, never
/// through a link; one shorter than `at_size` is refused as not the file
/// the caller read.
std::expected<void, std::string> append_to_file(const std::filesystem::path& path, std::uint64_t at_size,
                                                std::string_view bytes);

}  // namespace platform
