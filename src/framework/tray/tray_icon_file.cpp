#include "framework/tray/tray_icon_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "framework/core/glib_handle.hpp"

namespace framework::detail {

std::expected<TrayIconFile, std::string> TrayIconFile::write(const std::filesystem::path& base_dir,
                                                             std::string_view prefix, std::string_view icon_name,
                                                             std::span<const std::uint8_t> rgba, int width,
                                                             int height) {
    const std::size_t expected_size =
        width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 : 0;
    if (expected_size == 0 || rgba.size() != expected_size) {
        return std::unexpected("the tray icon image must be " + std::to_string(width) + "x" + std::to_string(height) +
                               " RGBA pixels (" + std::to_string(expected_size) + " bytes), got " +
                               std::to_string(rgba.size()) + " bytes");
    }

    std::string name_template =
        (base_dir / (std::string(prefix) + "-" + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!g_mkdtemp_full(name_template.data(), 0700)) {
        const int error = errno;
        return std::unexpected("cannot create a directory for the tray icon in " + base_dir.string() + ": " +
                               std::strerror(error));
    }
    // From here on the destructor cleans up whatever exists.
    TrayIconFile file{std::filesystem::path(name_template), std::string(icon_name)};

    // gdk-pixbuf only reads the pixels; its API is not const-correct.
    auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(const_cast<std::uint8_t*>(rgba.data()),
                                                                        GDK_COLORSPACE_RGB, TRUE, 8, width, height,
                                                                        width * 4, nullptr, nullptr));
    GErrorSlot error;
    if (!gdk_pixbuf_save(pixbuf.get(), file.m_path.c_str(), "png", error.out(), nullptr)) {
        return std::unexpected("cannot write the tray icon " + file.m_path.string() + ": " + error.message());
    }
    return file;
}

TrayIconFile::TrayIconFile(std::filesystem::path directory, std::string icon_name)
    : m_directory(std::move(directory)),
      m_path(m_directory / (icon_name + ".png")),
      m_icon_name(std::move(icon_name)) {}

TrayIconFile::TrayIconFile(TrayIconFile&& other) noexcept
    : m_directory(std::exchange(other.m_directory, {})),
      m_path(std::exchange(other.m_path, {})),
      m_icon_name(std::exchange(other.m_icon_name, {})) {}

TrayIconFile& TrayIconFile::operator=(TrayIconFile&& other) noexcept {
    if (this != &other) {
        remove();
        m_directory = std::exchange(other.m_directory, {});
        m_path = std::exchange(other.m_path, {});
        m_icon_name = std::exchange(other.m_icon_name, {});
    }
    return *this;
}

TrayIconFile::~TrayIconFile() {
    remove();
}

void TrayIconFile::remove() {
    if (m_directory.empty()) return;
    // Only what this object created: the one file, then the then-empty directory.
    ::unlink(m_path.c_str());
    ::rmdir(m_directory.c_str());
    m_directory.clear();
}

}  // namespace framework::detail
