// Building the tray icon without a tray host: the library, the menu and the
// icon file.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "glib/glib_handle.hpp"
#include "framework/tray/tray.hpp"
#include "tray_fixture.hpp"

namespace tray_test {
namespace {

namespace fs = std::filesystem;
using framework::MenuItem;
using framework::TrayIcon;

// The test program points XDG_RUNTIME_DIR at a fresh temporary directory before GLib first reads
// it, so this is a directory of the current run.
fs::path runtime_dir() {
    return fs::path(g_get_user_runtime_dir());
}

// Lists the top level only, which is enough to notice an icon's directory. An empty result also
// requires that no other icon is alive at that moment, since a living icon keeps its directory
// here.
std::vector<fs::path> runtime_entries() {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(runtime_dir())) entries.push_back(entry.path());
    return entries;
}

class TrayBuildTest : public TrayFixture {};

TEST_F(TrayBuildTest, LoadsTheFirstIndicatorLibraryAvailable) {
    struct Case {
        const char* name;
        std::vector<const char*> libraries;
        std::string error;  // empty: builds
    };
    const std::string missing = "Failed to load ayatana-appindicator3 or appindicator3 dynamic library";
    // An empty list gives the same error as names that do not load. A library that loads but lacks
    // an indicator function gets a different one, which names both the library and the function.
    const Case cases[] = {
        {"neither library loads", {"libvelmora-absent-ayatana.so.1", "libvelmora-absent-appindicator3.so.1"}, missing},
        {"no names at all", {}, missing},
        {"a library without the indicator calls",
         {"libz.so.1"},
         "libz.so.1 has no function app_indicator_new_with_path"},
        {"falls back to the second name", {"libvelmora-absent-ayatana.so.1", "libappindicator3.so.1"}, ""},
        {"the default names",
         {framework::indicator_library_names.begin(), framework::indicator_library_names.end()},
         ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The icon lives for one row only, so its files are gone before a later row checks that
        // the directory is empty.
        auto tray = TrayIcon::build(settings(), row.libraries);
        if (row.error.empty()) {
            // The message is evaluated only if the check fails, so error() is not called on a
            // successful build.
            EXPECT_TRUE(tray.has_value()) << tray.error();
        } else {
            ASSERT_FALSE(tray.has_value());
            EXPECT_EQ(tray.error(), row.error);
            EXPECT_TRUE(runtime_entries().empty()) << "a failed build left files behind";
        }
    }
}

TEST_F(TrayBuildTest, ValidatesTheMenu) {
    struct Case {
        const char* name;
        std::vector<MenuItem> menu;
        std::string error;  // empty: valid
    };
    // Positions in the messages count from 1: the empty id in the second entry is reported as item
    // 2. With an empty id the label identifies the entry; for a bad accelerator the id does.
    const Case cases[] = {
        {"show and quit", show_quit_menu(), ""},
        {"a disabled item with an accelerator",
         {{.id = "quit", .label = "Quit", .enabled = false, .accelerator = "<Control>q"}},
         ""},
        {"no items", {}, "the tray menu has no items"},
        {"separators need no id, and may share the empty one",
         {{.id = "show", .label = "Show"},
          {.kind = MenuItem::Kind::separator},
          {.kind = MenuItem::Kind::separator},
          {.id = "login", .label = "Start at login", .kind = MenuItem::Kind::check}},
         ""},
        {"a check item needs an id",
         {{.id = "", .label = "Start at login", .kind = MenuItem::Kind::check}},
         "tray menu item 1 (\"Start at login\") has an empty id"},
        {"an empty id",
         {{.id = "show", .label = "Show"}, {.id = "", .label = "Quit"}},
         "tray menu item 2 (\"Quit\") has an empty id"},
        {"a duplicate id",
         {{.id = "show", .label = "Show"}, {.id = "show", .label = "Quit"}},
         "the tray menu has more than one item with the id \"show\""},
        {"an accelerator GTK cannot parse",
         {{.id = "quit", .label = "Quit", .accelerator = "<Control>"}},
         "tray menu item \"quit\" has an invalid accelerator \"<Control>\""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto valid = framework::validate_menu(row.menu);
        // A valid menu maps to the empty string, so one comparison covers both outcomes and checks
        // the exact text of an error.
        EXPECT_EQ(valid.has_value() ? "" : valid.error(), row.error);
        // build refuses the same menus, before it writes anything.
        auto tray = TrayIcon::build(settings(row.menu));
        EXPECT_EQ(tray.has_value() ? "" : tray.error(), row.error);
        if (!row.error.empty()) {
            EXPECT_TRUE(runtime_entries().empty());
        }
    }
}

TEST_F(TrayBuildTest, RefusesAnImageOfTheWrongSize) {
    // Three bytes per pixel, as for RGB without alpha: 32 * 32 * 3 = 3072, where RGBA needs 32 *
    // 32 * 4 = 4096.
    m_icon.resize(32 * 32 * 3);
    auto tray = TrayIcon::build(settings());
    ASSERT_FALSE(tray.has_value());
    EXPECT_EQ(tray.error(), "the tray icon image must be 32x32 RGBA pixels (4096 bytes), got 3072 bytes");
    EXPECT_TRUE(runtime_entries().empty());
}

TEST_F(TrayBuildTest, WritesTheImageIntoAPrivateDirectoryAndRemovesIt) {
    auto tray = build();
    ASSERT_TRUE(tray);
    const fs::path file = tray->icon_file();
    const fs::path directory = file.parent_path();

    EXPECT_EQ(directory.parent_path(), runtime_dir());
    EXPECT_EQ(file.extension(), ".png");
    EXPECT_NE(directory.filename().string().find("-" + pid() + "-"), std::string::npos) << directory;
    struct stat info {};
    ASSERT_EQ(stat(directory.c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type; 0700 gives access to the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    GError* raw_error = nullptr;
    auto pixbuf = glib::GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_file(file.c_str(), &raw_error));
    // Takes ownership of the error, which is null after a successful load. The message below reads
    // it only if there is no pixbuf.
    glib::GErrorPtr error(raw_error);
    ASSERT_TRUE(pixbuf) << error->message;
    ASSERT_EQ(gdk_pixbuf_get_width(pixbuf.get()), 32);
    ASSERT_EQ(gdk_pixbuf_get_height(pixbuf.get()), 32);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf.get()));
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
    int differing = 0;
    for (int y = 0; y < 32; ++y) {
        // Rows are compared one by one because the pixbuf may pad each row beyond its 32 * 4 = 128
        // bytes, while m_icon has no gaps. Row 2 starts at byte 256 of m_icon but at 2 * stride in
        // the pixbuf. Each unequal row adds one.
        differing += !std::equal(pixels + y * stride, pixels + y * stride + 32 * 4, m_icon.begin() + y * 32 * 4);
    }
    EXPECT_EQ(differing, 0) << "rows that differ from the image given";

    tray.reset();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(directory));
    EXPECT_TRUE(runtime_entries().empty());
}

TEST_F(TrayBuildTest, IconsAliveAtOnceHaveTheirOwnFiles) {
    auto first = build();
    auto second = build();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->icon_file().parent_path(), second->icon_file().parent_path());
    // Destroying one icon must remove its own directory only; the other icon still needs its file.
    first.reset();
    EXPECT_TRUE(fs::exists(second->icon_file()));
}

}  // namespace
}  // namespace tray_test
