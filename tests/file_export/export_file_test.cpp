/*
 * Checks the two halves of saving an export. save_offer turns a suggested name into a file name
 * and perhaps a folder for the dialog, or refuses it; write_export puts the text into the file
 * that was chosen. Both ask an environment lookup for the home directory, so the tests pass
 * home_at with an invented or temporary home and the user's own HOME plays no part. The writing
 * tests work in a temporary directory and read bytes and permissions back from the disk.
 */
#include "file_export/export_file.hpp"

#include <sys/stat.h>

#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "support/temporary_directory.hpp"

namespace file_export {
namespace {

using test_support::permissions_of;
using test_support::read_bytes;
using test_support::TemporaryDirectory;
using test_support::write_bytes;

// The lookup answers for HOME alone and gives nullopt for other names; a nullopt home stands for a
// process without HOME. The closure owns its string, so it may outlive the argument.
platform::EnvironmentLookup home_at(std::optional<std::string> home) {
    return [home = std::move(home)](std::string_view name) -> std::optional<std::string> {
        return name == "HOME" ? home : std::nullopt;
    };
}

/// Sets the process's umask for one test and puts the old one back.
class ScopedUmask {
public:
    // umask() can tell the old mask only by setting a new one, so one call does both.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    // Runs also when an ASSERT leaves the test early; the mask belongs to the whole process and
    // would otherwise reach later tests.
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

TEST(SaveOffer, ChecksTheSuggestedName) {
    // The length limit is tested from both sides: 255 bytes pass, 256 are refused. A leading
    // ~/.ssh/ is the one folder part the table accepts.
    struct Case {
        const char* name;
        std::string suggested;
        std::optional<std::string> folder;   // of the offer
        std::optional<std::string> offered;  // nullopt: refused
    } cases[] = {
        {"a plain name", "Home-2027-01-04.csv", std::nullopt, "Home-2027-01-04.csv"},
        {"under ~/.ssh", "~/.ssh/velmora-Home.conf", "/home/u/.ssh", "velmora-Home.conf"},
        {"~/.ssh/config itself", "~/.ssh/config", std::nullopt, std::nullopt},
        {"a folder part", "../../.bashrc", std::nullopt, std::nullopt},
        {"a folder under ~/.ssh", "~/.ssh/../.bashrc", std::nullopt, std::nullopt},
        {"a hidden file", ".profile", std::nullopt, std::nullopt},
        {"a line break", "a\nb.csv", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt},
        {"~/.ssh/ alone", "~/.ssh/", std::nullopt, std::nullopt},
        {"256 bytes", std::string(256, 'a'), std::nullopt, std::nullopt},
        {"255 bytes", std::string(255, 'a'), std::nullopt, std::string(255, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto offer = save_offer(c.suggested, home_at("/home/u"));
        // Stops here when only one side has a value, so the dereferences below are sound for an
        // accepted name.
        ASSERT_EQ(offer.has_value(), c.offered.has_value()) << (offer ? offer->name : offer.error());
        if (!offer) continue;
        EXPECT_EQ(offer->name, *c.offered);
        EXPECT_EQ(offer->folder, c.folder ? std::optional<std::filesystem::path>(*c.folder) : std::nullopt);
    }
}

TEST(SaveOffer, WithoutAHomeLetsTheDialogChooseTheFolder) {
    // With no HOME the ~ cannot be resolved. The offer then loses its folder but keeps the checked
    // name.
    auto offer = save_offer("~/.ssh/velmora-Home.conf", home_at(std::nullopt));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->folder, std::nullopt);
    EXPECT_EQ(offer->name, "velmora-Home.conf");
}

TEST(WriteExport, CreatesTheFileAsTheUmaskSays) {
    // For a file asked for with 0666 these masks give 0644, 0600 and 0664.
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        SCOPED_TRACE(mask);
        // Made before the mask changes and removed after it is put back, since locals are
        // destroyed in reverse order.
        TemporaryDirectory folder;
        const ScopedUmask umask(mask);
        EXPECT_EQ(platform::mode_under_umask(0666), 0666 & ~mask);
        const auto file = folder.path() / "peers.csv";
        ASSERT_TRUE(write_export(file, "id,name\r\n", home_at(folder.path().string())));
        EXPECT_EQ(read_bytes(file), "id,name\r\n");
        EXPECT_EQ(permissions_of(file), 0666u & ~mask);
    }
}

TEST(WriteExport, ReplacesAnOldFileWholeAndLeavesNoTemporaryFile) {
    TemporaryDirectory folder;
    const auto file = folder.path() / "peers.hosts";
    // The old text has 32 bytes and the new one 17, so writing over it without truncating would
    // leave a visible tail.
    write_bytes(file, "an older and much longer export\n");
    ASSERT_TRUE(write_export(file, "100.64.0.1 web-1\n", home_at(folder.path().string())));
    EXPECT_EQ(read_bytes(file), "100.64.0.1 web-1\n");
    // One entry is the export itself; a temporary file left beside it would make two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(WriteExport, RefusesSshConfigItselfAlsoThroughDotDot) {
    TemporaryDirectory home;
    // The folder keys must exist, or the path through keys/.. would not lead to the config file on
    // disk.
    std::filesystem::create_directories(home.path() / ".ssh" / "keys");
    write_bytes(home.path() / ".ssh" / "config", "Host *\n");
    for (const auto& chosen : {home.path() / ".ssh" / "config", home.path() / ".ssh" / "keys" / ".." / "config"}) {
        SCOPED_TRACE(chosen.string());
        auto written = write_export(chosen, "Host evil\n", home_at(home.path().string()));
        ASSERT_FALSE(written);
        EXPECT_NE(written.error().find("~/.ssh/config"), std::string::npos);
        EXPECT_EQ(read_bytes(home.path() / ".ssh" / "config"), "Host *\n");
    }
    // The refusal is for that one file, not its folder: a neighbour in ~/.ssh can be written.
    EXPECT_TRUE(
        write_export(home.path() / ".ssh" / "velmora-Home.conf", "Host web-1\n", home_at(home.path().string())));
}

TEST(WriteExport, SaysWhichFileCouldNotBeWritten) {
    TemporaryDirectory folder;
    // A regular file in a folder's place makes the write fail whatever the user's permissions are,
    // even for root.
    const auto blocker = folder.path() / "a-file";
    write_bytes(blocker, "x");
    auto written = write_export(blocker / "peers.csv", "x", home_at(std::nullopt));
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("Could not write " + (blocker / "peers.csv").string()), std::string::npos);
    EXPECT_FALSE(write_export("relative.csv", "x", home_at(std::nullopt)));
}

}  // namespace
}  // namespace file_export
