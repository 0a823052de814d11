/*
 * Checks how a store path given by the application becomes an absolute file path, or is refused
 * with a text. resolve_store_path gets its environment through a lookup function, so the tests
 * pass made-up variables and touch neither the real environment nor the disk. One table covers the
 * choice of base directory and the shapes of path; a second test fixes the wording of the
 * refusals.
 */
#include "framework/settings/settings_store_location.hpp"

#include <map>

#include <gtest/gtest.h>

namespace framework {
namespace {

using Environment = std::map<std::string, std::string, std::less<>>;

// The returned function owns its map, so it may outlive the argument. A variable set to "" is
// found and returned as an empty text, which keeps "empty" apart from "not set".
platform::EnvironmentLookup lookup_in(Environment environment) {
    return [environment = std::move(environment)](std::string_view name) -> std::optional<std::string> {
        if (auto found = environment.find(name); found != environment.end()) return found->second;
        return std::nullopt;
    };
}

constexpr const char* identifier = "com.quendal.velmora-clients";

struct LocationCase {
    const char* name;
    Environment environment;
    const char* path;
    const char* resolved;  // null: refused
};

TEST(SettingsLocation, ResolvesInsideTheApplicationDataDirectory) {
    // XDG_DATA_HOME counts when it is absolute; otherwise HOME plus .local/share is used, if HOME
    // is absolute. With HOME = /h, "./stores/./a.json" loses its dots and ends as stores/a.json
    // below the identifier's folder. A ".." is refused wherever it stands: "a/../settings.json"
    // would stay inside and is still turned down. "." and "stores/" are refused because they name
    // no file.
    const LocationCase cases[] = {
        {"absolute XDG_DATA_HOME",
         {{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}},
         "settings.json",
         "/data/com.quendal.velmora-clients/settings.json"},
        {"relative XDG_DATA_HOME is ignored",
         {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/u"}},
         "settings.json",
         "/home/u/.local/share/com.quendal.velmora-clients/settings.json"},
        {"empty XDG_DATA_HOME is ignored",
         {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}},
         "settings.json",
         "/home/u/.local/share/com.quendal.velmora-clients/settings.json"},
        {"no XDG_DATA_HOME",
         {{"HOME", "/home/u"}},
         "settings.json",
         "/home/u/.local/share/com.quendal.velmora-clients/settings.json"},
        {"absolute XDG_DATA_HOME without HOME",
         {{"XDG_DATA_HOME", "/data"}},
         "settings.json",
         "/data/com.quendal.velmora-clients/settings.json"},
        {"neither", {}, "settings.json", nullptr},
        {"relative HOME only", {{"HOME", "home/u"}, {"XDG_DATA_HOME", "data"}}, "settings.json", nullptr},
        {"subdirectory",
         {{"HOME", "/h"}},
         "stores/a.json",
         "/h/.local/share/com.quendal.velmora-clients/stores/a.json"},
        {"dot components are dropped",
         {{"HOME", "/h"}},
         "./stores/./a.json",
         "/h/.local/share/com.quendal.velmora-clients/stores/a.json"},
        {"absolute path", {{"HOME", "/h"}}, "/etc/settings.json", nullptr},
        {"parent component", {{"HOME", "/h"}}, "../settings.json", nullptr},
        {"parent component that stays inside", {{"HOME", "/h"}}, "a/../settings.json", nullptr},
        {"parent component deep inside", {{"HOME", "/h"}}, "a/b/../../../../.bashrc", nullptr},
        {"empty path", {{"HOME", "/h"}}, "", nullptr},
        {"the directory itself", {{"HOME", "/h"}}, ".", nullptr},
        {"a directory", {{"HOME", "/h"}}, "stores/", nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto resolved = resolve_store_path(lookup_in(row.environment), identifier, row.path);
        if (row.resolved == nullptr) {
            ASSERT_FALSE(resolved.has_value()) << *resolved;
            // Here it is enough that there is a text; the next test compares some of them in full.
            EXPECT_FALSE(resolved.error().empty());
        } else {
            ASSERT_TRUE(resolved.has_value()) << resolved.error();
            // Compared as text because comparing paths goes by components and would overlook a
            // doubled separator.
            EXPECT_EQ(resolved->string(), row.resolved);
        }
    }
}

TEST(SettingsLocation, RefusalsSayWhy) {
    const auto home = lookup_in({{"HOME", "/h"}});
    EXPECT_EQ(resolve_store_path(lookup_in({}), identifier, "settings.json").error(),
              "Could not find the data directory for the settings: neither XDG_DATA_HOME nor HOME holds an "
              "absolute path");
    // The refused path is repeated at the end exactly as it was given, not in a normalised form.
    EXPECT_EQ(resolve_store_path(home, identifier, "/etc/passwd").error(),
              "The settings store path must be relative to the application's data directory: /etc/passwd");
    EXPECT_EQ(resolve_store_path(home, identifier, "../x.json").error(),
              "The settings store path must not contain \"..\": ../x.json");
}

}  // namespace
}  // namespace framework
