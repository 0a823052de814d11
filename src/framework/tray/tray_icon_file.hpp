#pragma once
// The tray icon's images on disk. Indicators take icon files, not pixels, so
// the image, and its attention variant if there is one, are written as PNGs
// into a directory of their own, readable only by the user, and removed again
// with this object.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace framework::detail {

class TrayIconFile {
public:
    /// Creates "<base_dir>/<prefix>-<pid>-XXXXXX" (mode 0700, random suffix)
    /// and writes the straight-alpha RGBA image there as "<icon_name>.png",
    /// and `attention_rgba`, of the same size, as "<icon_name>-attention.png"
    /// unless it is empty.
    static std::expected<TrayIconFile, std::string> write(const std::filesystem::path& base_dir,
                                                          std::string_view prefix, std::string_view icon_name,
                                                          std::span<const std::uint8_t> rgba,
                                                          std::span<const std::uint8_t> attention_rgba, int width,
                                                          int height);

    TrayIconFile(TrayIconFile&& other) noexcept;
    TrayIconFile& operator=(TrayIconFile&& other) noexcept;
    TrayIconFile(const TrayIconFile&) = delete;
    TrayIconFile& operator=(const TrayIconFile&) = delete;
    /// Removes the file and its directory.
    ~TrayIconFile();

    const std::filesystem::path& directory() const { return m_directory; }
    const std::filesystem::path& path() const { return m_path; }
    /// The file name without ".png": the icon name within `directory()`.
    const std::string& icon_name() const { return m_icon_name; }
    /// The attention variant's icon name within `directory()`; empty when there is none.
    const std::string& attention_icon_name() const { return m_attention_icon_name; }

private:
    TrayIconFile(std::filesystem::path directory, std::string icon_name);
    void remove();

    std::filesystem::path m_directory;
    std::filesystem::path m_path;
    std::string m_icon_name;
    std::string m_attention_icon_name;
};

}  // namespace framework::detail
