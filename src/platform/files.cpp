#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <sstream>
#include <system_error>

namespace platform {
namespace {

/// Removes the temporary file unless it has been renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : m_path(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }
    const std::filesystem::path& path() const { return m_path; }
    void release() { m_path.clear(); }

private:
    std::filesystem::path m_path;
};

/// ".settings.json." : what every temporary file of `target` starts with.
std::string temporary_prefix(const std::filesystem::path& target) {
    // Appended piece by piece: GCC 12 warns (-Wrestrict) about the same
    // name built with operator+ at -O2 and above.
    std::string name = ".";
    name += target.filename().string();
    name += '.';
    return name;
}

constexpr std::string_view temporary_suffix = ".tmp";

std::string random_suffix() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::ostringstream text;
    text << std::hex << generator();
    return text.str();
}

/// A new temporary file next to `target`, readable and writable by its owner
/// only from the moment it exists: it becomes the file.
std::expected<std::pair<UniqueFd, std::filesystem::path>, int> create_temporary_next_to(
    const std::filesystem::path& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporary_prefix(target);
        name += random_suffix();
        name += temporary_suffix;
        auto candidate = target.parent_path() / name;
        UniqueFd fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd) return std::pair{std::move(fd), std::move(candidate)};
        if (errno != EEXIST) return std::unexpected(errno);
    }
    return std::unexpected(EEXIST);
}

/// Creates `directory` and its missing parents with mode 0700, as the XDG base
/// directory rules ask of folders made for user data. Existing folders are
/// left as they are.
int create_missing_directories(const std::filesystem::path& directory) {
    struct stat status {};
    if (::stat(directory.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    const auto parent = directory.parent_path();
    if (!parent.empty() && parent != directory) {
        if (int e = create_missing_directories(parent)) return e;
    }
    // EEXIST: made meanwhile by someone else, which is as good.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

/// Makes the folder accessible to its owner only, also one that an earlier
/// version or the user made with wider modes. Through a descriptor opened
/// without following a link: a folder that is a link was put there by the
/// user, and its target is not ours to change.
int make_private(const std::filesystem::path& directory) {
    UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return errno == ELOOP || errno == ENOTDIR ? 0 : errno;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return errno;
    if ((status.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) return errno;
    return 0;
}

/// Removes the temporary files of `target` that a crash left behind. One
/// younger than a minute may belong to a save running in another process.
void remove_stale_temporaries(const std::filesystem::path& directory, const std::filesystem::path& target) {
    DIR* listing = ::opendir(directory.c_str());
    if (!listing) return;
    const std::string prefix = temporary_prefix(target);
    const auto now = std::chrono::system_clock::now();
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || !name.ends_with(temporary_suffix)) continue;
        struct stat status {};
        if (::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const auto modified = std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec);
        if (now - modified < std::chrono::minutes(1)) continue;
        ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

/// Makes the rename itself durable. Some file systems cannot sync a directory
/// (EINVAL); the file's own data is synced by then, so that is no failure.
int sync_directory(const std::filesystem::path& directory) {
    UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return errno;
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return errno;
    return 0;
}

}  // namespace

std::string errno_text(int error) {
    return std::system_category().message(error);
}

mode_t mode_under_umask(mode_t requested) {
    mode_t mask = 022;
    if (auto status = read_regular_file("/proc/self/status", 64 * 1024)) {
        // "Umask:\t0022", in octal.
        std::istringstream lines(*status);
        for (std::string line; std::getline(lines, line);) {
            if (!line.starts_with("Umask:")) continue;
            std::istringstream value(line.substr(6));
            unsigned octal = 0;
            if (value >> std::oct >> octal) mask = static_cast<mode_t>(octal & 0777);
            break;
        }
    }
    return requested & ~mask & 07777;
}

std::expected<UniqueFd, ReadFailure> open_regular_file(const std::filesystem::path& path, std::size_t max_bytes,
                                                       LinkAtFile links) {
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    UniqueFd fd(::open(path.c_str(), flags | O_NOFOLLOW));
    bool through_link = false;
    if (!fd) {
        if (errno == ENOENT) return std::unexpected(ReadFailure::missing);
        // ELOOP: a link at the file itself.
        if (errno != ELOOP) return std::unexpected(ReadFailure::unreadable);
        if (links == LinkAtFile::refused) return std::unexpected(ReadFailure::link);
        // Looked at before it is opened: opening a device can act on it.
        struct stat target {};
        if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode) || target.st_uid != ::geteuid()) {
            return std::unexpected(ReadFailure::link);
        }
        fd = UniqueFd(::open(path.c_str(), flags));
        if (!fd) return std::unexpected(errno == ENOENT ? ReadFailure::link : ReadFailure::unreadable);
        through_link = true;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return std::unexpected(ReadFailure::unreadable);
    // Checked again on what was opened: the link may have changed meanwhile.
    if (!S_ISREG(status.st_mode)) return std::unexpected(through_link ? ReadFailure::link : ReadFailure::not_regular);
    if (status.st_uid != ::geteuid()) return std::unexpected(through_link ? ReadFailure::link : ReadFailure::not_owned);
    if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > max_bytes) {
        return std::unexpected(ReadFailure::too_large);
    }
    return fd;
}

std::expected<std::string, ReadFailure> read_open_file(int fd, std::size_t max_bytes) {
    std::string text;
    char buffer[64 * 1024];
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) return text;
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(ReadFailure::unreadable);
        }
        if (text.size() + static_cast<std::size_t>(count) > max_bytes) return std::unexpected(ReadFailure::too_large);
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

bool open_file_holds(int fd, std::span<const std::string_view> pieces) {
    std::size_t total = 0;
    for (const auto piece : pieces) total += piece.size();
    struct stat status {};
    if (::fstat(fd, &status) != 0 || static_cast<std::uintmax_t>(status.st_size) != total) return false;
    char buffer[64 * 1024];
    off_t offset = 0;
    for (auto piece : pieces) {
        while (!piece.empty()) {
            const ssize_t count = ::pread(fd, buffer, std::min(piece.size(), sizeof buffer), offset);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0 || std::string_view(buffer, static_cast<std::size_t>(count)) != piece.substr(0, count))
                return false;
            piece.remove_prefix(static_cast<std::size_t>(count));
            offset += count;
        }
    }
    // Nothing after them: the file may have grown since its size was read.
    return ::pread(fd, buffer, 1, offset) == 0;
}

std::expected<std::string, ReadFailure> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes,
                                                          LinkAtFile links) {
    auto fd = open_regular_file(path, max_bytes, links);
    if (!fd) return std::unexpected(fd.error());
    return read_open_file(fd->get(), max_bytes);
}

std::optional<std::filesystem::path> own_file_behind_link(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::nullopt;
    std::error_code error;
    auto target = std::filesystem::canonical(path, error);
    if (error) return std::nullopt;
    if (::lstat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        return std::nullopt;
    }
    return target;
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                                              FolderAccess folder) {
    return replace_file(path, std::span<const std::string_view>(&bytes, 1), mode, folder);
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::span<const std::string_view> pieces, mode_t mode,
                                              FolderAccess folder) {
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
    if (int e = create_missing_directories(directory)) {
        return std::unexpected("could not create the directory " + directory.string() + ": " + errno_text(e));
    }
    if (int e = folder == FolderAccess::owner_only ? make_private(directory) : 0) {
        return std::unexpected("could not make the directory " + directory.string() + " private: " + errno_text(e));
    }

    auto created = create_temporary_next_to(path);
    if (!created) return std::unexpected("could not create a temporary file: " + errno_text(created.error()));
    auto& [fd, temporary_path] = *created;
    TemporaryFile temporary(temporary_path);
    // Exactly `mode`, whatever the umask took away at creation.
    if (::fchmod(fd.get(), mode) != 0) return std::unexpected(errno_text(errno));

    for (const auto piece : pieces) {
        if (int e = write_all(fd.get(), piece)) return std::unexpected(errno_text(e));
    }
    if (::fsync(fd.get()) != 0) return std::unexpected(errno_text(errno));
    if (int e = fd.close()) return std::unexpected(errno_text(e));
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) return std::unexpected(errno_text(errno));
    temporary.release();
    if (int e = sync_directory(directory)) return std::unexpected("could not sync the directory: " + errno_text(e));
    remove_stale_temporaries(directory, path);
    return {};
}

std::expected<void, std::string> append_to_file(const std::filesystem::path& path, std::uint64_t at_size,
                                                std::string_view bytes) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!fd) return std::unexpected("could not open " + path.string() + ": " + errno_text(errno));
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return std::unexpected(errno_text(errno));
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        return std::unexpected(path.string() + " is not a regular file of the user's");
    }
    if (static_cast<std::uint64_t>(status.st_size) < at_size) {
        return std::unexpected(path.string() + " is shorter than written");
    }
    if (static_cast<std::uint64_t>(status.st_size) > at_size &&
        ::ftruncate(fd.get(), static_cast<off_t>(at_size)) != 0) {
        return std::unexpected(errno_text(errno));
    }
    if (::lseek(fd.get(), static_cast<off_t>(at_size), SEEK_SET) < 0) return std::unexpected(errno_text(errno));
    if (int e = write_all(fd.get(), bytes)) return std::unexpected(errno_text(e));
    if (::fdatasync(fd.get()) != 0) return std::unexpected(errno_text(errno));
    if (int e = fd.close()) return std::unexpected(errno_text(e));
    return {};
}

}  // namespace platform
