/*
 * Pins down what reading and writing a settings file do, down to the bytes, the permission bits
 * and the names left in the folder. Tables of rows run against a temporary directory made afresh
 * for each row, so that no row sees the file of another. The write tests compare the exact text,
 * the modes under several umasks and the error texts; the read tests check which bytes count as a
 * store and that reading neither alters nor creates anything. Small helpers list a folder, keep
 * NUL bytes in literals and put the umask back.
 */
#include "framework/settings/settings_store_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

#include "support/temporary_directory.hpp"

namespace framework {
namespace {

using nlohmann::json;
using test_support::permissions_of;
using test_support::read_bytes;
using test_support::TemporaryDirectory;
using test_support::write_bytes;

// A directory iterator gives its entries in no particular order, so the names are sorted to allow
// comparison with a fixed list. Entries of subfolders are not listed.
std::vector<std::string> names_in(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A literal's bytes, NUL bytes included.
template <std::size_t N>
std::string bytes_of(const char (&literal)[N]) {
    // N counts the NUL that ends the literal, so N - 1 drops that one alone: "a\0b" has N = 4 and
    // gives 3 bytes. Building the string from the pointer only would stop after the a.
    return std::string(literal, N - 1);
}

struct FormatCase {
    const char* name;
    json contents;
    std::string bytes;
};

// The text is compared whole, so indentation, member order, escapes and the lack of a final line
// break are all fixed; any change to them shows up here.
TEST(SettingsFileFormat, WritesExactlyTheseBytes) {
    // Members are given unsorted on purpose. Byte order puts "Zeta" (0x5A) before the lower-case
    // names and the name starting with 0xC3 last, while the list "b", "a" keeps its own order. A
    // braced list becomes a JSON object only if each element is a pair that begins with a text, so
    // `{"b", "a"}` is an array.
    const FormatCase cases[] = {
        {"empty store", json::object(), "{}"},
        {"members in byte order at every level",
         json{{"favorites", {"b", "a"}},
              {"credentials", {{"token", "t"}, {"apiUrl", "https://x"}}},
              {"Zeta", 1},
              {"\xC3\xA4", true}},
         "{\n"
         "  \"Zeta\": 1,\n"
         "  \"credentials\": {\n"
         "    \"apiUrl\": \"https://x\",\n"
         "    \"token\": \"t\"\n"
         "  },\n"
         "  \"favorites\": [\n"
         "    \"b\",\n"
         "    \"a\"\n"
         "  ],\n"
         "  \"\xC3\xA4\": true\n"
         "}"},
        {"empty containers, also nested",
         json{{"a", json::array()}, {"b", json::object()}, {"c", {json::array(), json::object()}}},
         "{\n"
         "  \"a\": [],\n"
         "  \"b\": {},\n"
         "  \"c\": [\n"
         "    [],\n"
         "    {}\n"
         "  ]\n"
         "}"},
        {"only the escapes JSON requires, lower-case hex, UTF-8 as is",
         json{{"k\ty", bytes_of("q\" b\\ s/ \b\f\n\r\t \x01\x1f\x7f \0 \xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80")}},
         "{\n"
         "  \"k\\ty\": \"q\\\" b\\\\ s/ \\b\\f\\n\\r\\t \\u0001\\u001f\x7f \\u0000 "
         "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\"\n"
         "}"},
        {"numbers and literals", json{{"f", 1.5}, {"n", nullptr}, {"neg", -3}, {"t", false}, {"big", 12345678901234}},
         "{\n"
         "  \"big\": 12345678901234,\n"
         "  \"f\": 1.5,\n"
         "  \"n\": null,\n"
         "  \"neg\": -3,\n"
         "  \"t\": false\n"
         "}"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        const auto path = directory.path() / "settings.json";
        ASSERT_TRUE(write_settings_file(path, row.contents).has_value());
        EXPECT_EQ(read_bytes(path), row.bytes);
        // Reading back must give equal contents, so what the writer escapes, such as the NUL byte,
        // the reader has to restore.
        EXPECT_EQ(read_settings_file(path).contents, row.contents);
    }
}

TEST(SettingsFileFormat, TextThatIsNotUtf8IsAnErrorNotAFile) {
    TemporaryDirectory directory;
    const auto path = directory.path() / "settings.json";
    // The json value takes the byte 0xFF, which no UTF-8 text contains, without complaint. So the
    // refusal has to come from the write, and before anything appears at the path.
    const auto written = write_settings_file(path, json{{"a", "\xFF"}});
    ASSERT_FALSE(written.has_value());
    EXPECT_FALSE(std::filesystem::exists(path));
}

struct ReadCase {
    const char* name;
    std::string bytes;
    json contents;
    // True when the file was read but holds no JSON object; `contents` is then an empty object. An
    // empty file counts as unusable as well, unlike a missing one.
    bool unusable;
};

TEST(SettingsFileRead, KeepsObjectsAndStartsAfreshOnAnythingElse) {
    const ReadCase cases[] = {
        {"an object", R"({"b": [1, "x"], "a": {"z": null}})", json{{"a", {{"z", nullptr}}}, {"b", {1, "x"}}}, false},
        {"a name twice: the last wins", R"({"a": 1, "b": 0, "a": 2})", json{{"a", 2}, {"b", 0}}, false},
        {"empty file", "", json::object(), true},
        {"not JSON", R"({"a": )", json::object(), true},
        {"text after the object", R"({"a": 1} x)", json::object(), true},
        {"top level array", "[1, 2]", json::object(), true},
        {"top level text", R"("settings")", json::object(), true},
        {"top level null", "null", json::object(), true},
        {"not UTF-8", "{\"a\": \"\xFF\"}", json::object(), true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        const auto path = directory.path() / "settings.json";
        // Writes the bytes directly, as `write_settings_file` could not produce most of these
        // texts.
        write_bytes(path, row.bytes);
        const auto file = read_settings_file(path);
        EXPECT_EQ(file.contents, row.contents);
        EXPECT_EQ(file.unusable, row.unusable);
        EXPECT_EQ(read_bytes(path), row.bytes) << "reading must not change the file";
    }
}

TEST(SettingsFileRead, MissingFileCreatesNothing) {
    TemporaryDirectory directory;
    // The folder is missing as well as the file, so the test can show that a read does not create
    // the folder on its way.
    const auto path = directory.path() / "com.example" / "settings.json";
    const auto file = read_settings_file(path);
    EXPECT_EQ(file.contents, json::object());
    EXPECT_FALSE(file.unusable) << "there is nothing to keep";
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "com.example"));
}

TEST(SettingsFileRead, DirectoryInPlaceOfTheFileGivesAnEmptyStore) {
    TemporaryDirectory directory;
    std::filesystem::create_directory(directory.path() / "settings.json");
    const auto file = read_settings_file(directory.path() / "settings.json");
    EXPECT_EQ(file.contents, json::object());
    EXPECT_FALSE(file.unusable) << "it could not be read, so there is nothing to keep";
}

// Sets the umask for one block and restores it on leaving, also when a failed assertion returns
// early. The umask belongs to the whole process, so without this later rows and tests would create
// their files under the wrong mask.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : m_previous(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

struct PrivacyCase {
    const char* name;
    mode_t umask;
    std::optional<mode_t> existing_folders;  // the folder and its parent are there with this mode
    // Set only in rows that also set `existing_folders`, because the file is put into that folder
    // before the save.
    std::optional<mode_t> existing_file;
};

TEST(SettingsFileWrite, TheFolderIsOnlyTheOwnersAndTheFile0600) {
    // The umasks 022 and 0 show that the result does not depend on the mask: a folder made with
    // mode 0777 would end up as 0755 under the first and 0777 under the second, and neither is the
    // 0700 wanted.
    const PrivacyCase cases[] = {
        {"fresh folders, the usual umask", 022, std::nullopt, std::nullopt},
        {"fresh folders, a umask that takes nothing", 0, std::nullopt, std::nullopt},
        {"a 0755 folder and a 0644 file are tightened", 022, 0755, 0644},
        {"a folder and a file open to everybody are tightened", 0, 0777, 0666},
        {"a folder with the setgid bit", 022, 02755, 0600},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        const auto data_home = directory.path() / "share";
        const auto path = data_home / "com.example" / "settings.json";
        if (row.existing_folders) {
            std::filesystem::create_directories(path.parent_path());
            // The mode is set with chmod because the umask cuts the mode given at creation: 0777
            // under a umask of 022 would come out as 0755.
            ASSERT_EQ(::chmod(data_home.c_str(), *row.existing_folders), 0);
            ASSERT_EQ(::chmod(path.parent_path().c_str(), *row.existing_folders), 0);
        }
        if (row.existing_file) {
            // The old text has 30 bytes and the new one 12, so a save that left the end of the old
            // text in place would be noticed.
            write_bytes(path, R"({"favorites": ["a", "b", "c"]})");
            ASSERT_EQ(::chmod(path.c_str(), *row.existing_file), 0);
        }
        {
            // The mask covers the save alone; the folders and the file above are prepared under
            // the normal one.
            UmaskScope mask(row.umask);
            ASSERT_TRUE(write_settings_file(path, json{{"a", 1}}).has_value());
        }
        EXPECT_EQ(permissions_of(path.parent_path()), 0700u);
        EXPECT_EQ(permissions_of(path), 0600u);
        // In the setgid row this expects 02755 unchanged, so the comparison does include that bit.
        // The 0700 expected of the inner folder thus means that the save has removed it there.
        EXPECT_EQ(permissions_of(data_home), row.existing_folders.value_or(0700))
            << "a folder above is made 0700 when the save creates it, and left alone otherwise";
        EXPECT_EQ(read_bytes(path), "{\n  \"a\": 1\n}");
        EXPECT_EQ(names_in(path.parent_path()), std::vector<std::string>{"settings.json"}) << "no temporary file left";
    }
}

TEST(SettingsFileWrite, ReplacesTheWholeFile) {
    TemporaryDirectory directory;
    const auto path = directory.path() / "settings.json";
    ASSERT_TRUE(write_settings_file(path, json{{"favorites", json::array({"a", "b", "c", "d"})}}).has_value());

    ASSERT_TRUE(write_settings_file(path, json{{"a", 1}}).has_value());

    EXPECT_EQ(read_bytes(path), "{\n  \"a\": 1\n}");
    EXPECT_EQ(permissions_of(path), 0600u);
}

TEST(SettingsFileWrite, FailuresAreReportedAndLeaveNoTemporaryFile) {
    {
        SCOPED_TRACE("a regular file where the directory should be");
        TemporaryDirectory directory;
        // No directory can be created at "data" while a regular file has that name, so the save
        // must fail before it gets to the file itself.
        write_bytes(directory.path() / "data", "x");
        const auto written = write_settings_file(directory.path() / "data" / "settings.json", json{{"a", 1}});
        ASSERT_FALSE(written.has_value());
        EXPECT_NE(written.error().find("could not create the directory"), std::string::npos) << written.error();
    }
    {
        SCOPED_TRACE("a directory where the file should be");
        TemporaryDirectory directory;
        // A file cannot be renamed over a directory, and the entry inside keeps this one from
        // being removed by a plain rmdir. The save thus fails at the target, where a temporary
        // file could be left behind.
        std::filesystem::create_directories(directory.path() / "settings.json" / "inside");
        const auto written = write_settings_file(directory.path() / "settings.json", json{{"a", 1}});
        ASSERT_FALSE(written.has_value());
        // `rfind` with position 0 looks at the start only, so this checks that the message begins
        // with the text; the rest is left open.
        EXPECT_EQ(written.error().rfind("Could not save the settings to ", 0), 0u) << written.error();
        EXPECT_EQ(names_in(directory.path()), std::vector<std::string>{"settings.json"});
    }
}

}  // namespace
}  // namespace framework
