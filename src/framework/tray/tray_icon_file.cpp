/*
 * Checks raw RGBA buffers and turns them into PNG files in a freshly made directory, whose
 * lifetime is tied to one move-only object. The static factory validates sizes first, so bad input
 * leaves nothing on disk, then creates the directory and hands it to the object before writing any
 * image. A failed write therefore cleans up through the destructor. A non-empty directory path is
 * the mark of ownership that moves, assignment and removal all rely on.
 */
#include "framework/tray/tray_icon_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "glib/glib_handle.hpp"

namespace framework::detail {
namespace {

constexpr std::string_view attention_suffix = "-attention";

std::string size_fault(std::string_view what, std::size_t given, int width, int height, std::size_t expected_size) {
    return std::string(what) + " must be " + std::to_string(width) + "x" + std::to_string(height) + " RGBA pixels (" +
           std::to_string(expected_size) + " bytes), got " + std::to_string(given) + " bytes";
}

// The pixbuf borrows the caller's pixels, with no destroy callback, and is released before this
// returns. Only the pointer is passed on, so the caller must have checked that the buffer holds
// height rows of width * 4 bytes.
std::expected<void, std::string> write_png(const std::filesystem::path& path, std::span<const std::uint8_t> rgba,
                                           int width, int height) {
    // gdk-pixbuf only reads the pixels; its API is not const-correct.
    auto pixbuf = glib::GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(const_cast<std::uint8_t*>(rgba.data()),
                                                                        GDK_COLORSPACE_RGB, TRUE, 8, width, height,
                                                                        width * 4, nullptr, nullptr));
    glib::GErrorSlot error;
    if (!gdk_pixbuf_save(pixbuf.get(), path.c_str(), "png", error.out(), nullptr)) {
        return std::unexpected("cannot write the tray icon " + path.string() + ": " + error.message());
    }
    return {};
}

}  // namespace

std::expected<TrayIconFile, std::string> TrayIconFile::write(const std::filesystem::path& base_dir,
                                                             std::string_view prefix, std::string_view icon_name,
                                                             std::span<const std::uint8_t> rgba,
                                                             std::span<const std::uint8_t> attention_rgba, int width,
                                                             int height) {
    // A 32x32 image gives 32 * 32 * 4 = 4096 bytes. Widening before multiplying avoids int
    // overflow, and zero marks a width or height that is not positive.
    const std::size_t expected_size =
        width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 : 0;
    // The zero test is needed on its own: an empty buffer with a width of 0 would otherwise match
    // the expected size.
    if (expected_size == 0 || rgba.size() != expected_size)
        return std::unexpected(size_fault("the tray icon image", rgba.size(), width, height, expected_size));
    if (!attention_rgba.empty() && attention_rgba.size() != expected_size) {
        return std::unexpected(
            size_fault("the tray icon's attention image", attention_rgba.size(), width, height, expected_size));
    }

    std::string name_template =
        (base_dir / (std::string(prefix) + "-" + std::to_string(getpid()) + "-XXXXXX")).string();
    // The XXXXXX is replaced in place, so on success name_template holds the real directory name.
    if (!g_mkdtemp_full(name_template.data(), 0700)) {
        // Saved at once, since building the message below may change errno.
        const int error = errno;
        return std::unexpected("cannot create a directory for the tray icon in " + base_dir.string() + ": " +
                               std::strerror(error));
    }
    // From here on the destructor cleans up whatever exists.
    TrayIconFile file{std::filesystem::path(name_template), std::string(icon_name)};

    if (auto written = write_png(file.m_path, rgba, width, height); !written) return std::unexpected(written.error());
    if (!attention_rgba.empty()) {
        std::string attention_name = file.m_icon_name + std::string(attention_suffix);
        if (auto written = write_png(file.m_directory / (attention_name + ".png"), attention_rgba, width, height);
            !written) {
            return std::unexpected(written.error());
        }
        // Set only once the PNG is written, so a non-empty name means the file was completed.
        file.m_attention_icon_name = std::move(attention_name);
    }
    return file;
}

// The member order matters: m_path needs m_directory already set, and copies icon_name before
// m_icon_name moves it away.
TrayIconFile::TrayIconFile(std::filesystem::path directory, std::string icon_name)
    : m_directory(std::move(directory)),
      m_path(m_directory / (icon_name + ".png")),
      m_icon_name(std::move(icon_name)) {}

// Exchanging with empty values, rather than just moving, guarantees that the source's directory is
// empty and its destructor deletes nothing.
TrayIconFile::TrayIconFile(TrayIconFile&& other) noexcept
    : m_directory(std::exchange(other.m_directory, {})),
      m_path(std::exchange(other.m_path, {})),
      m_icon_name(std::exchange(other.m_icon_name, {})),
      m_attention_icon_name(std::exchange(other.m_attention_icon_name, {})) {}

TrayIconFile& TrayIconFile::operator=(TrayIconFile&& other) noexcept {
    if (this != &other) {
        // The files held so far go first, while their paths are still known; the self-check keeps
        // an object from deleting its own.
        remove();
        m_directory = std::exchange(other.m_directory, {});
        m_path = std::exchange(other.m_path, {});
        m_icon_name = std::exchange(other.m_icon_name, {});
        m_attention_icon_name = std::exchange(other.m_attention_icon_name, {});
    }
    return *this;
}

TrayIconFile::~TrayIconFile() {
    remove();
}

void TrayIconFile::remove() {
    // Empty after a move or an earlier removal. Going on would build a relative path and unlink in
    // the working directory.
    if (m_directory.empty()) return;
    // Only what this object may have created: the two files (the attention
    // one even if writing it failed half way), then the then-empty directory.
    ::unlink(m_path.c_str());
    ::unlink((m_directory / (m_icon_name + std::string(attention_suffix) + ".png")).c_str());
    ::rmdir(m_directory.c_str());
    m_directory.clear();
}

}  // namespace framework::detail
