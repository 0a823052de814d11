#include "framework/settings/settings_store_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <sstream>
#include <system_error>
#include <utility>

namespace framework {
namespace {

std::string errno_text(int error) {
    return std::system_category().message(error);
}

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
/// only from the moment it exists: it becomes the settings file.
std::expected<std::pair<UniqueFd, std::filesystem::path>, int> create_temporary_next_to(
    const std::filesystem::path& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = target.parent_path() / ("." + target.filename().string() + "." + random_suffix() + ".tmp");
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

}  // namespace

SettingsFile read_settings_file(const std::filesystem::path& path) {
    auto text = read_whole_file(path);
    if (!text) return {nlohmann::json::object()};
    auto contents = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!contents.is_object()) return {nlohmann::json::object(), true};  // also a parse failure (discarded)
    return {std::move(contents)};
}

std::expected<void, std::string> keep_unusable_settings_file(const std::filesystem::path& path) {
    std::filesystem::path kept = path;
    kept += ".corrupt";
    const auto fail = [&](int error) {
        return std::unexpected("Could not set the unusable settings file aside as " + kept.string() + ": " +
                               errno_text(error));
    };
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        // Gone meanwhile, or a link (whose target the save leaves alone): nothing to lose.
        if (errno == ENOENT || errno == ELOOP) return {};
        return fail(errno);
    }
    // Private before it moves, so it is never readable by others under the new name.
    if (::fchmod(fd.get(), 0600) != 0) return fail(errno);
    // The rename replaces an older kept file; the save that follows syncs the directory.
    if (::rename(path.c_str(), kept.c_str()) != 0) return fail(errno);
    return {};
}

std::expected<std::string, std::string> serialise_settings(const nlohmann::json& contents) {
    try {
        return contents.dump(2);
    } catch (const nlohmann::json::exception& error) {
        // Only a text that is not valid UTF-8 gets here.
        return std::unexpected(std::string("The settings cannot be written as JSON: ") + error.what());
    }
}

std::expected<void, std::string> write_settings_file(const std::filesystem::path& path,
                                                     const nlohmann::json& contents) {
    const auto fail = [&](const std::string& reason) {
        return std::unexpected("Could not save the settings to " + path.string() + ": " + reason);
    };

    auto bytes = serialise_settings(contents);
    if (!bytes) return std::unexpected(bytes.error());

    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
    if (int e = create_missing_directories(directory)) {
        return fail("could not create the directory " + directory.string() + ": " + errno_text(e));
    }
    if (int e = make_private(directory)) {
        return fail("could not make the directory " + directory.string() + " private: " + errno_text(e));
    }

    auto created = create_temporary_next_to(path);
    if (!created) return fail("could not create a temporary file: " + errno_text(created.error()));
    auto& [fd, temporary_path] = *created;
    TemporaryFile temporary(temporary_path);
    // Exactly 0600, whatever the umask took away at creation.
    if (::fchmod(fd.get(), 0600) != 0) return fail(errno_text(errno));

    if (int e = write_all(fd.get(), *bytes)) return fail(errno_text(e));
    if (::fsync(fd.get()) != 0) return fail(errno_text(errno));
    if (int e = fd.close()) return fail(errno_text(e));
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) return fail(errno_text(errno));
    temporary.release();
    if (int e = sync_directory(directory)) return fail("could not sync the directory: " + errno_text(e));
    return {};
}

}  // namespace framework
