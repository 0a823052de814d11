// Peer actions: which hosts may reach ssh, a terminal or a browser, which
// terminal is found, and what it is started with.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "peer_actions/peer_host.hpp"
#include "peer_actions/terminal.hpp"
#include "support/temporary_directory.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::TemporaryDirectory;

// The length limit counts the whole name, not its labels: 253 letters without a single dot pass
// and 254 do not. Names outside ASCII and IPv6 addresses are refused too, so a host can hold
// neither a colon nor a byte above 0x7F.
TEST(PeerHost, OnlyPlainNamesAndIpv4AddressesPass) {
    const struct {
        const char* name;
        // A std::string rather than a C string, because the NUL row needs its explicit length of
        // 5: built from a plain literal it would end at "web", which is a valid host, and the row
        // would test nothing.
        std::string host;
        bool passes;
    } cases[] = {
        {"a DNS label", "web-1.velmora.test", true},
        {"a single label", "web-1", true},
        {"upper case", "Web-1.Example", true},
        {"an IPv4 address", "100.64.0.11", true},
        {"253 characters", std::string(253, 'a'), true},
        {"254 characters", std::string(254, 'a'), false},
        {"a leading '-', an ssh option", "-oProxyCommand=touch /tmp/x", false},
        {"a leading '-' alone", "-web", false},
        {"a space", "web 1", false},
        {"a line break", "web\n1", false},
        {"a NUL", std::string("web\0x", 5), false},
        {"Unicode",
         "w\xC3\xA9"
         "b",
         false},
        {"a slash", "web/1", false},
        {"a colon", "web:22", false},
        {"a user part", "root@web", false},
        {"empty", "", false},
        {"an IPv6 address", "fd00::1", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // `host_problem` returns the complaint, so an empty optional means the host passes; hence
        // the negation.
        EXPECT_EQ(!peer_actions::host_problem(row.host).has_value(), row.passes);
        // The builder of the ssh command must reach the same verdict as the check itself, or a
        // host that `host_problem` refuses could still get onto a command line.
        EXPECT_EQ(peer_actions::ssh_in_terminal({"term"}, row.host).has_value(), row.passes);
    }
}

// The terminal's own words come first and unchanged, then "ssh", then "-p" and the port as two
// arguments, then the destination, with a user joined to it by '@'. An empty user or port adds
// nothing, so with neither the result is just {"term", "-e", "ssh", "web-1"}. The port is judged
// as text and not only by its value: "022" and "00000000022" are refused although both would read
// as 22.
TEST(Terminal, TheSshArgumentsCarryTheNotesUserAndPortEachAsOneArgument) {
    using Argv = std::vector<std::string>;
    const struct {
        const char* name;
        std::string user;
        std::string port;
        Argv argv;  // empty: refused with `error`
        // The whole message is compared. "-oProxyCommand=x" also holds characters a user may not
        // have, yet the message is the one about the first letter, so that check has to run before
        // the one on the other characters.
        std::string error;
    } cases[] = {
        {"neither", "", "", {"term", "-e", "ssh", "web-1"}, ""},
        {"both", "admin", "2222", {"term", "-e", "ssh", "-p", "2222", "admin@web-1"}, ""},
        {"the user alone", "_deploy.bot-2", "", {"term", "-e", "ssh", "_deploy.bot-2@web-1"}, ""},
        {"the port alone", "", "65535", {"term", "-e", "ssh", "-p", "65535", "web-1"}, ""},
        {"port 1", "", "1", {"term", "-e", "ssh", "-p", "1", "web-1"}, ""},
        {"32 characters", std::string(32, 'a'), "", {"term", "-e", "ssh", std::string(32, 'a') + "@web-1"}, ""},
        {"33 characters", std::string(33, 'a'), "", {}, "The SSH user is longer than 32 characters"},
        {"an option for a user", "-oProxyCommand=x", "", {}, "The SSH user must start with a lower-case letter or '_'"},
        {"a digit first", "1admin", "", {}, "The SSH user must start with a lower-case letter or '_'"},
        {"upper case", "Admin", "", {}, "The SSH user must start with a lower-case letter or '_'"},
        {"a space", "ad min", "", {}, "The SSH user may hold only lower-case letters, digits, '_', '.' and '-'"},
        {"a second '@'", "a@evil", "", {}, "The SSH user may hold only lower-case letters, digits, '_', '.' and '-'"},
        {"a line break", "ad\nmin", "", {}, "The SSH user may hold only lower-case letters, digits, '_', '.' and '-'"},
        {"port 0", "", "0", {}, "The SSH port must be a number from 1 to 65535"},
        {"port 65536", "", "65536", {}, "The SSH port must be a number from 1 to 65535"},
        {"a leading zero", "", "022", {}, "The SSH port must be a number from 1 to 65535"},
        {"a sign", "", "+22", {}, "The SSH port must be a number from 1 to 65535"},
        {"an option for a port", "", "-oProxyCommand=x", {}, "The SSH port must be a number from 1 to 65535"},
        {"many digits", "", "00000000022", {}, "The SSH port must be a number from 1 to 65535"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto argv = peer_actions::ssh_in_terminal({"term", "-e"}, "web-1", row.user, row.port);
        if (row.argv.empty()) {
            // ASSERT and not EXPECT, since the next line reads the error, which is there only when
            // the call was refused. A failed ASSERT leaves the whole test, so the later rows do
            // not run.
            ASSERT_FALSE(argv.has_value());
            EXPECT_EQ(argv.error(), row.error);
        } else {
            ASSERT_TRUE(argv.has_value()) << argv.error();
            EXPECT_EQ(*argv, row.argv);
        }
    }
    // The host is checked first, whatever the user and port.
    EXPECT_EQ(peer_actions::ssh_in_terminal({"term"}, "-x", "admin", "22").error(), "The peer's DNS name starts with '-'");
}

/// A folder on PATH with stand-in programs that write their arguments, one a
/// line, to "<name>.argv" beside them.
class StandInPrograms {
public:
    // Writes a small shell script that loops over its arguments and prints each on its own line.
    // "$0" is the path the script was started by, so the ".argv" file lands in this folder when it
    // is started by its full path. An argument holding a line break would look like two. The
    // stream is a temporary that closes at the end of its statement, before the file is made
    // executable and can be started.
    void add(const std::string& name) {
        const fs::path program = m_folder.path() / name;
        // Written aside and renamed, so that the file never shows half written.
        std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\n"
                               << "mv \"$0.part\" \"$0.argv\"\n";
        fs::permissions(program, fs::perms::owner_all);
    }
    std::string folder() const { return m_folder.path().string(); }
    std::string path_of(const std::string& name) const { return (m_folder.path() / name).string(); }
    /// The arguments `name` was started with, once it has written them.
    std::optional<std::string> arguments_of(const std::string& name) const {
        const fs::path file = m_folder.path() / (name + ".argv");
        // The program runs detached, so there is no exit to wait for; this polls up to 100 times,
        // 20 ms apart, about two seconds in all. A program that never ran gives nullopt instead of
        // hanging the test.
        for (int i = 0; i < 100 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!fs::exists(file)) return std::nullopt;
        return read_bytes(file);
    }
    platform::EnvironmentLookup environment(std::map<std::string, std::string> extra = {}) const {
        extra["PATH"] = m_folder.path().string() + ":/usr/bin:/bin";
        // The map is captured by copy, so the lookup stays valid after this call returns. The
        // folder it points to does not: it belongs to `m_folder`, so this object must outlive the
        // use of the lookup.
        return [extra](std::string_view name) -> std::optional<std::string> {
            auto found = extra.find(std::string(name));
            if (found == extra.end()) return std::nullopt;
            return found->second;
        };
    }

private:
    // Owns the folder with the programs and the files they write, which makes the object's
    // lifetime that of all its paths.
    TemporaryDirectory m_folder;
};

// Runs the whole path from choosing a terminal to starting it, and then reads back what the
// started program received. The order is xdg-terminal-exec, x-terminal-emulator, $TERMINAL. The
// first takes the command directly, while the other two get "-e" before it, after any arguments
// that $TERMINAL itself carries. $TERMINAL is split at quotes but never expanded: "$HOME;" arrives
// as those six characters.
TEST(Terminal, IsFoundInOrderAndGetsSshAndTheHostAsArguments) {
    const struct {
        const char* name;
        std::vector<std::string> installed;
        std::optional<std::string> terminal;  // $TERMINAL; "DIR" stands for the stand-ins' folder
        std::string started;                  // empty: none is found, or `error`
        std::string arguments;
        std::string error = {};  // how the refusal of $TERMINAL starts
    } cases[] = {
        {"xdg-terminal-exec first",
         {"xdg-terminal-exec", "x-terminal-emulator", "my-term"},
         "my-term",
         "xdg-terminal-exec",
         "ssh\nweb-1.velmora.test\n"},
        {"then Debian's alternative",
         {"x-terminal-emulator", "my-term"},
         "my-term",
         "x-terminal-emulator",
         "-e\nssh\nweb-1.velmora.test\n"},
        {"a $TERMINAL that would be refused is not read when another comes first",
         {"xdg-terminal-exec"},
         "bin/term '",
         "xdg-terminal-exec",
         "ssh\nweb-1.velmora.test\n"},
        {"then $TERMINAL", {"my-term"}, "my-term", "my-term", "-e\nssh\nweb-1.velmora.test\n"},
        {"$TERMINAL with arguments, before -e",
         {"my-term"},
         "my-term --single-instance -o x=1",
         "my-term",
         "--single-instance\n-o\nx=1\n-e\nssh\nweb-1.velmora.test\n"},
        {"$TERMINAL with a quoted argument holding a space, and no shell",
         {"my-term"},
         "my-term --title 'SSH to a peer' \"$HOME;\" `id`",
         "my-term",
         "--title\nSSH to a peer\n$HOME;\n`id`\n-e\nssh\nweb-1.velmora.test\n"},
        {"$TERMINAL as an absolute path",
         {"my-term"},
         "DIR/my-term --hold",
         "my-term",
         "--hold\n-e\nssh\nweb-1.velmora.test\n"},
        {"$TERMINAL as an absolute path that is not there", {}, "DIR/my-term", "", ""},
        {"a $TERMINAL that is not there", {}, "my-term --hold", "", ""},
        {"$TERMINAL as a relative path",
         {"my-term"},
         "bin/term --hold",
         "",
         "",
         "TERMINAL names a relative program: bin/term"},
        {"$TERMINAL in the working folder",
         {"my-term"},
         "./my-term",
         "",
         "",
         "TERMINAL names a relative program: ./my-term"},
        {"$TERMINAL with an unbalanced quote",
         {"my-term"},
         "my-term --title 'SSH",
         "",
         "",
         "TERMINAL could not be split into words: "},
        {"an empty $TERMINAL", {"my-term"}, "", "", ""},
        {"a $TERMINAL of white space", {"my-term"}, " \t", "", ""},
        {"none at all", {}, std::nullopt, "", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // New for each row, so that neither a program nor an ".argv" file from an earlier row can
        // satisfy this one.
        StandInPrograms programs;
        for (const auto& name : row.installed) programs.add(name);
        std::map<std::string, std::string> variables;
        // No value leaves TERMINAL unset, while an empty string sets it to nothing; the rows cover
        // both, and both end in no terminal.
        if (row.terminal) {
            std::string value = *row.terminal;
            // Replaces only the three letters and keeps the slash, so "DIR/my-term --hold" becomes
            // the folder's path followed by "/my-term --hold".
            if (value.starts_with("DIR/")) value.replace(0, 3, programs.folder());
            variables["TERMINAL"] = value;
        }
        const auto environment = programs.environment(variables);
        // Only the stand-ins' folder counts: a real terminal on this machine must not answer.
        const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
            // Also right for an absolute name: joining a folder with an absolute path gives the
            // absolute path alone, so "DIR/my-term" is looked up where it says.
            const std::string path = programs.path_of(std::string(name));
            return fs::is_regular_file(path) ? std::optional(path) : std::nullopt;
        };
        // There are three outcomes: an error when $TERMINAL is unusable, a success holding no
        // terminal when none is found, and a success holding the command. The branches below take
        // them in that order, which is why the outer and the inner `has_value` are checked
        // separately.
        const auto terminal = peer_actions::terminal_command(environment, lookup);
        if (!row.error.empty()) {
            ASSERT_FALSE(terminal.has_value());
            EXPECT_TRUE(terminal.error().starts_with(row.error)) << terminal.error();
            continue;
        }
        ASSERT_TRUE(terminal.has_value()) << terminal.error();
        if (row.started.empty()) {
            EXPECT_FALSE(terminal->has_value());
            continue;
        }
        ASSERT_TRUE(terminal->has_value());
        // The command starts with the full path that the lookup returned, not with the bare name.
        EXPECT_EQ((*terminal)->front(), programs.path_of(row.started));
        const auto argv = peer_actions::ssh_in_terminal(**terminal, "web-1.velmora.test");
        ASSERT_TRUE(argv.has_value()) << argv.error();
        ASSERT_TRUE(peer_actions::start_detached(*argv).has_value());
        // If the file never appears, the nullopt compares unequal to the expected text and the row
        // fails.
        EXPECT_EQ(programs.arguments_of(row.started), row.arguments);
    }
}

// Covers the real PATH lookup, which the test above replaces with its own.
TEST(Terminal, ThePathLookupTakesOnlyExecutableFilesFromAbsoluteFolders) {
    StandInPrograms programs;
    programs.add("my-term");
    const auto lookup = peer_actions::path_lookup(programs.environment());
    EXPECT_EQ(lookup("my-term"), programs.path_of("my-term"));
    EXPECT_EQ(lookup(programs.path_of("my-term")), programs.path_of("my-term"));
    EXPECT_EQ(lookup("no-such-term"), std::nullopt);
    EXPECT_EQ(lookup(""), std::nullopt);
    // The same `lookup` is asked again after the mode changes, so it has to look at the file on
    // each call; an answer remembered from the first call would fail here.
    fs::permissions(programs.path_of("my-term"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(lookup("my-term"), std::nullopt) << "not executable";
}

}  // namespace
