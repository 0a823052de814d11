// "Start at login": where the entry goes, what it holds, and writing and
// removing it in a temporary folder.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "autostart/autostart.hpp"
#include "identity/app_identity.hpp"
#include "identity/desktop_entry.hpp"
#include "support/temporary_directory.hpp"

namespace {

namespace fs = std::filesystem;

using test_support::read_bytes;
using test_support::TemporaryDirectory;
using test_support::write_bytes;

TEST(Autostart, TheFolderFollowsXdgConfigHomeElseTheHome) {
    // A null pointer is an unset variable and "" one that is set but empty. The lookup below keeps
    // the two apart, though both must lead to the same folder.
    struct Case {
        const char* name;
        const char* xdg_config_home;
        const char* home;
        std::string folder;  // empty: no folder
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME wins", "/cfg", "/home/u", "/cfg/autostart"},
        {"unset: the home's .config", nullptr, "/home/u", "/home/u/.config/autostart"},
        {"empty: the home's .config", "", "/home/u", "/home/u/.config/autostart"},
        {"relative: ignored, as the base directory rules say", "cfg", "/home/u", "/home/u/.config/autostart"},
        {"no home either", nullptr, nullptr, ""},
        {"a relative home", "", "home", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Takes the place of the process environment, so the result does not depend on the account
        // running the test. Names other than the two in the row read as unset.
        auto folder = autostart::autostart_directory([&row](std::string_view name) -> std::optional<std::string> {
            const char* value = name == "XDG_CONFIG_HOME" ? row.xdg_config_home : name == "HOME" ? row.home : nullptr;
            if (value == nullptr) return std::nullopt;
            return std::string(value);
        });
        // value_or turns a missing folder into a text no row expects, so the comparison fails with
        // a readable message instead of reading an empty result.
        if (row.folder.empty())
            EXPECT_FALSE(folder.has_value());
        else
            EXPECT_EQ(folder.value_or("(none)"), row.folder);
    }
    EXPECT_EQ(autostart::autostart_file("/cfg/autostart", identity::identifier),
              fs::path("/cfg/autostart") / (std::string(identity::identifier) + ".desktop"));
}

// The entry must equal the application's own desktop entry but for the Exec value. That value runs
// the program through `env`, which sets the variable by which the started program later knows it
// was started at login.
TEST(Autostart, TheEntryIsTheDesktopEntryStartingThisProgram) {
    auto entry = autostart::autostart_entry(identity::desktop_entry, "/opt/velmora/bin/velmora-clients");
    ASSERT_TRUE(entry.has_value()) << entry.error();
    std::string expected(identity::desktop_entry);
    // Searched with the line break in front, so that a key merely ending in "Exec", such as
    // TryExec, is not taken for it.
    const auto exec = expected.find("\nExec=");
    ASSERT_NE(exec, std::string::npos);
    // The searched text is 6 characters long, so the value starts at exec + 6 and runs to the next
    // line break. In "A\nExec=x\n" exec is 1, the value starts at 7, the line ends at 8, and 8 - 1
    // - 6 replaces the single character x.
    expected.replace(exec + 6, expected.find('\n', exec + 1) - exec - 6,
                     "env VELMORA_CLIENTS_STARTED_AT_LOGIN=1 /opt/velmora/bin/velmora-clients");
    EXPECT_EQ(*entry, expected);
    EXPECT_NE(entry->find("\nName=" + std::string(identity::product_name) + "\n"), std::string::npos);
}

TEST(Autostart, TheProgramPathIsQuotedAsTheFormatRequires) {
    // The Exec texts are C++ literals of text that is itself escaped twice. Quoting turns a dollar
    // into \$, and the escaping of string values in a desktop entry doubles that backslash, so the
    // file holds \\$. A backslash in the path becomes two and then four. A percent sign is doubled
    // but needs no quotes.
    struct Case {
        const char* name;
        const char* program;
        std::string exec;  // the program as the Exec line names it; empty: refused
    };
    const Case cases[] = {
        {"plain", "/usr/bin/velmora-clients", "/usr/bin/velmora-clients"},
        {"a space", "/opt/my apps/vc", "\"/opt/my apps/vc\""},
        {"a dollar and a quote", "/opt/a$b\"c/vc", "\"/opt/a\\\\$b\\\\\"c/vc\""},
        {"a backslash", "/opt/a\\b/vc", "\"/opt/a\\\\\\\\b/vc\""},
        {"a percent sign, which field codes use", "/opt/100%/vc", "/opt/100%%/vc"},
        {"a relative path", "bin/vc", ""},
        {"a line break", "/opt/a\nb/vc", ""},
    };
    // Two groups with an Exec line each, so a change that reached past the main group would show.
    const std::string desktop_entry = "[Desktop Entry]\nName=X\nExec=x\n\n[Desktop Action New]\nExec=x --new\n";
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto entry = autostart::autostart_entry(desktop_entry, row.program);
        if (row.exec.empty()) {
            EXPECT_FALSE(entry.has_value());
            continue;
        }
        ASSERT_TRUE(entry.has_value()) << entry.error();
        // Only the main group's Exec changes; an action keeps its own.
        EXPECT_EQ(*entry, "[Desktop Entry]\nName=X\nExec=env VELMORA_CLIENTS_STARTED_AT_LOGIN=1 " + row.exec +
                              "\n\n[Desktop Action New]\nExec=x --new\n");
    }
}

// An upgrade replaces the running program: /proc/self/exe then reads
// "<path> (deleted)", which no session could start.
TEST(Autostart, TheEntryStartsOnlyAProgramThatCanRun) {
    // Real files are needed here, because the outcome depends on what exists at the path and on
    // its mode, not only on the path's text.
    TemporaryDirectory temp;
    const fs::path bin = temp.path() / "bin";
    fs::create_directory(bin);
    // The mode is set after writing and replaces the one the file was created with, so the umask
    // of the test run has no say in which files are executable.
    const auto program = [&bin](const std::string& name, fs::perms mode) {
        write_bytes(bin / name, "#!/bin/sh\n");
        fs::permissions(bin / name, mode);
    };
    constexpr auto executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
    program("vc", executable);
    program("plain", fs::perms::owner_read | fs::perms::owner_write);
    // A file that really bears the suffix. Its path must be used as it stands, while "vc
    // (deleted)", which names no file, must lead to "vc".
    program("named (deleted)", executable);
    // Split in two literals because c is a hexadecimal digit: in one literal the escape would go
    // on and read \xffc. The file exists and is executable, so its refusal below can come only
    // from the byte that is not UTF-8.
    program(
        "v\xff"
        "c",
        executable);
    fs::create_directory(bin / "folder");

    struct Case {
        const char* name;
        fs::path running;
        fs::path started;   // the program the entry starts; empty: refused
        std::string error;  // part of the refusal
    };
    // With the suffix the error speaks of the path without it and says "now", since the file there
    // is not the one that was started. Without the suffix the path is judged as given.
    const Case cases[] = {
        {"the running program", bin / "vc", bin / "vc", ""},
        {"replaced: the program installed at its path now", bin / "vc (deleted)", bin / "vc", ""},
        {"removed, nothing installed in its place", bin / "gone (deleted)", "",
         "the running program was replaced or removed, and " + (bin / "gone").string() +
             " is not an executable file now"},
        {"replaced by a file that cannot run", bin / "plain (deleted)", "", "plain is not an executable file now"},
        {"replaced by a folder", bin / "folder (deleted)", "", "folder is not an executable file now"},
        {"a program whose own name ends so", bin / "named (deleted)", bin / "named (deleted)", ""},
        {"a path that names nothing", bin / "gone", "", (bin / "gone").string() + " is not an executable file"},
        {"not executable", bin / "plain", "", "plain is not an executable file"},
        {"relative", "bin/vc", "", "the program's path is not absolute: bin/vc"},
        {"not UTF-8",
         bin / "v\xff"
               "c",
         "", "the program's path is not UTF-8, which a desktop entry cannot hold"},
    };
    const std::string desktop_entry = "[Desktop Entry]\nName=X\nExec=x\n";
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const fs::path file = temp.path() / "autostart" / "app.desktop";
        // The rows share one file, so the entry of an earlier row has to go first; otherwise the
        // check that a refusal writes nothing would find it.
        fs::remove(file);
        auto written = autostart::enable_autostart_for(file, desktop_entry, row.running);
        if (row.started.empty()) {
            ASSERT_FALSE(written.has_value());
            EXPECT_NE(written.error().find(row.error), std::string::npos) << written.error();
            EXPECT_FALSE(fs::exists(file)) << "nothing is written";
            continue;
        }
        ASSERT_TRUE(written.has_value()) << written.error();
        // The expected text comes from autostart_entry, whose quoting has its own test, so this
        // compares only which program was chosen. A refusal there becomes a text that cannot match
        // the file.
        EXPECT_EQ(read_bytes(file), autostart::autostart_entry(desktop_entry, row.started).value_or("(refused)"));
    }
}

// A start by the entry is told from one by hand only through the variable it sets.
TEST(Autostart, OnlyAStartByTheEntryWithATrayStartsHidden) {
    // Hiding needs both conditions: the variable must hold exactly "1" and a tray must be present.
    // An empty value or "0" counts as a start by hand.
    struct Case {
        const char* name;
        std::optional<std::string> variable;
        bool tray_watcher_present;
        bool hidden;
    };
    const Case cases[] = {
        {"by the entry, a tray", "1", true, true},
        {"by the entry, no tray: the window could not be reached", "1", false, false},
        {"by hand, a tray", std::nullopt, true, false},
        {"by hand, no tray", std::nullopt, false, false},
        {"an empty value", "", true, false},
        {"another value", "0", true, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(autostart::start_hidden(autostart::started_at_login(row.variable), row.tray_watcher_present),
                  row.hidden);
    }
}

TEST(Autostart, WritesAndRemovesTheEntry) {
    TemporaryDirectory temp;
    // The folder is made on the way, as a fresh account has none.
    const fs::path file = temp.path() / "config" / "autostart" / "app.desktop";
    EXPECT_FALSE(autostart::autostart_enabled(file));
    EXPECT_TRUE(autostart::disable_autostart(file).has_value()) << "removing an absent entry is fine";

    ASSERT_TRUE(autostart::enable_autostart(file, "[Desktop Entry]\nExec=a\n").has_value());
    EXPECT_TRUE(autostart::autostart_enabled(file));
    EXPECT_EQ(read_bytes(file), "[Desktop Entry]\nExec=a\n");
    // Another text at the same path, as when the program has moved. The file must then hold the
    // new text alone, with nothing of the first left or appended.
    ASSERT_TRUE(autostart::enable_autostart(file, "[Desktop Entry]\nExec=b\n").has_value());
    EXPECT_EQ(read_bytes(file), "[Desktop Entry]\nExec=b\n") << "a second write replaces the first";
    std::size_t entries = 0;
    // Counts whatever lies in the folder, so a temporary file under any name would raise the
    // number above 1.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left beside the entry";

    ASSERT_TRUE(autostart::disable_autostart(file).has_value());
    EXPECT_FALSE(autostart::autostart_enabled(file));
}

TEST(Autostart, AFolderInTheWayIsNeitherAnEntryNorRemoved) {
    TemporaryDirectory temp;
    const fs::path file = temp.path() / "app.desktop";
    // The folder is empty on purpose: std::filesystem::remove would delete an empty folder without
    // complaint, so disabling has to look at the kind of file before it removes anything.
    fs::create_directory(file);
    EXPECT_FALSE(autostart::autostart_enabled(file));
    auto removed = autostart::disable_autostart(file);
    ASSERT_FALSE(removed.has_value());
    EXPECT_NE(removed.error().find(file.string()), std::string::npos) << removed.error();
    // Enabling must fail as well and leave the folder where it is, which the last check confirms.
    EXPECT_FALSE(autostart::enable_autostart(file, "x").has_value());
    EXPECT_TRUE(fs::is_directory(file));
}

TEST(Autostart, AFolderThatCannotBeMadeIsAnError) {
    TemporaryDirectory temp;
    // The stream is a temporary and closes at the end of the statement, so the file is in place
    // before the call. A file in the way stops the creation of folders below it even for root,
    // which missing permissions would not.
    std::ofstream(temp.path() / "config") << "a file where the folder should be";
    auto written = autostart::enable_autostart(temp.path() / "config" / "autostart" / "app.desktop", "x");
    ASSERT_FALSE(written.has_value());
    EXPECT_NE(written.error().find("could not create the directory"), std::string::npos) << written.error();
}

}  // namespace
