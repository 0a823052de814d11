/*
 * Supplies the tray tests with default settings, a built icon and a record of what its callbacks
 * report. settings() copies the current m_icon, so a test that alters the image does so first, and
 * build() passes those settings on. The callbacks capture the fixture and append to its vectors,
 * which the tests compare whole; an icon must therefore not outlive the test object that made it.
 */
#pragma once
// A tray icon with the application's menu, recording what its callbacks report.

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/tray/tray.hpp"

namespace tray_test {

/// A 32x32 image whose every pixel differs, with alpha from 0 to 255.
inline std::vector<std::uint8_t> test_icon() {
    std::vector<std::uint8_t> pixels(32 * 32 * 4);
    for (std::size_t i = 0; i < 32 * 32; ++i) {
        // Green holds bits 2 to 9 of the index and alpha the low 8, so together they identify the
        // pixel. Red wraps: pixel 37 gives 259, stored as 3.
        pixels[i * 4 + 0] = static_cast<std::uint8_t>(i * 7);
        pixels[i * 4 + 1] = static_cast<std::uint8_t>(i >> 2);
        pixels[i * 4 + 2] = static_cast<std::uint8_t>(255 - i % 256);
        pixels[i * 4 + 3] = static_cast<std::uint8_t>(i % 256);
    }
    return pixels;
}

inline std::vector<framework::MenuItem> show_quit_menu() {
    return {{.id = "show", .label = "Show"}, {.id = "quit", .label = "Quit"}};
}

class TrayFixture : public testing::Test {
protected:
    framework::TraySettings settings(std::vector<framework::MenuItem> menu = show_quit_menu()) {
        framework::TraySettings result;
        result.name = "velmora-clients";
        result.icon_rgba = m_icon;
        result.menu = std::move(menu);
        result.tooltip = "Velmora Clients";
        result.title = "Velmora Clients";
        result.menu_on_left_click = false;
        result.on_menu = [this](std::string_view id) { selected.emplace_back(id); };
        result.on_host_changed = [this](bool shown) { host_changes.push_back(shown); };
        return result;
    }

    std::unique_ptr<framework::TrayIcon> build(std::vector<framework::MenuItem> menu = show_quit_menu()) {
        auto tray = framework::TrayIcon::build(settings(std::move(menu)));
        // The failure is recorded without leaving the test, so callers check for the null pointer
        // themselves.
        if (!tray) ADD_FAILURE() << "build failed: " << tray.error();
        return tray ? std::move(*tray) : nullptr;
    }

    static std::string pid() { return std::to_string(getpid()); }

    std::vector<std::uint8_t> m_icon = test_icon();
    std::vector<std::string> selected;
    std::vector<bool> host_changes;
};

}  // namespace tray_test
