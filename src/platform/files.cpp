#include "framework/settings/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <random>
#include <sstream>
#include <system_error>

namespace framework {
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
        // Appended piece by piece: GCC 12 warns (-Wrestrict) about the same
        // name built with operator+ at -O2 and above.
        std::string name = ".";
        name += target.filename().string();
        name += '.';
        name += random_suffix();
        name += ".tmp";
        auto candidate = target.parent_path() / name;
        UniqueFd fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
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
/// version or the user made with wider modes.
int make_private(const std::filesystem::path& directory) {
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) return errno;
    if ((status.st_mode & 07777) != 0700 && ::chmod(directory.c_str(), 0700) != 0) return errno;
    return 0;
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

/// The file's bytes, or nullopt when it cannot be read (missing, a directory, ...).
std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    std::string text;
    char buffer[64 * 1024];
    while (true) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count == 0) return text;
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

std::expected<void, std::string> replace_private_file(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
    if (int e = create_missing_directories(directory)) {
        return std::unexpected("could not create the directory " + directory.string() + ": " + errno_text(e));
    }
    if (int e = make_private(directory)) {
        return std::unexpected("could not make the directory " + directory.string() + " private: " + errno_text(e));
    }

    auto created = create_temporary_next_to(path);
    if (!created) return std::unexpected("could not create a temporary file: " + errno_text(created.error()));
    auto& [fd, temporary_path] = *created;
    TemporaryFile temporary(temporary_path);
    // Exactly 0600, whatever the umask took away at creation.
    if (::fchmod(fd.get(), 0600) != 0) return std::unexpected(errno_text(errno));

    if (int e = write_all(fd.get(), bytes)) return std::unexpected(errno_text(e));
    if (::fsync(fd.get()) != 0) return std::unexpected(errno_text(errno));
    if (int e = fd.close()) return std::unexpected(errno_text(e));
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) return std::unexpected(errno_text(errno));
    temporary.release();
    if (int e = sync_directory(directory)) return std::unexpected("could not sync the directory: " + errno_text(e));
    return {};
}

}  // namespace framework
