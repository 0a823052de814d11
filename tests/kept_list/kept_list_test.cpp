#include "peer_cache/peer_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "peer_cache/peer_cache_location.hpp"
#include "temporary_directory.hpp"

namespace peer_cache {
namespace {

using nlohmann::json;
using settings_test::permissions_of;
using settings_test::read_bytes;
using settings_test::TemporaryDirectory;
using settings_test::write_bytes;

constexpr std::string_view api_url = "https://mesh.example.com";
constexpr std::string_view identifier = "com.example.app";

framework::EnvironmentLookup environment_of(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        auto found = variables.find(std::string(name));
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

TEST(PeerCacheLocation, FollowsTheCacheHome) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> variables;
        std::optional<std::string> folder;  // nullopt: no place at all
    } cases[] = {
        {"XDG_CACHE_HOME first", {{"XDG_CACHE_HOME", "/x/cache"}, {"HOME", "/home/u"}}, "/x/cache/com.example.app"},
        {"a relative XDG_CACHE_HOME is ignored",
         {{"XDG_CACHE_HOME", "cache"}, {"HOME", "/home/u"}},
         "/home/u/.cache/com.example.app"},
        {"HOME alone", {{"HOME", "/home/u"}}, "/home/u/.cache/com.example.app"},
        {"a relative HOME is no place", {{"HOME", "u"}}, std::nullopt},
        {"nothing set", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto file = peer_cache_file(environment_of(c.variables), identifier, api_url);
        if (!c.folder) {
            EXPECT_FALSE(file) << c.name;
            continue;
        }
        ASSERT_TRUE(file) << c.name << ": " << file.error();
        EXPECT_EQ(file->parent_path(), *c.folder) << c.name;
    }
}

TEST(PeerCacheLocation, OneFileNamedByTheUrlsHash) {
    const auto environment = environment_of({{"HOME", "/home/u"}});
    const auto first = peer_cache_file(environment, identifier, api_url).value();
    EXPECT_EQ(first, peer_cache_file(environment, identifier, api_url).value());
    // SHA-256 of "https://mesh.example.com"; the name holds nothing of the URL itself.
    EXPECT_EQ(first.filename().string().size(), std::string("peers-.json").size() + 64);
    EXPECT_EQ(first.filename().string().find("mesh"), std::string::npos);
    for (std::string_view other : {"https://mesh.example.com/", "https://mesh.example.org", "../../etc/passwd"}) {
        const auto file = peer_cache_file(environment, identifier, other).value();
        EXPECT_NE(file, first) << other;
        EXPECT_EQ(file.parent_path(), first.parent_path()) << other;
    }
}

class PeerCacheFile : public ::testing::Test {
protected:
    TemporaryDirectory directory;
    std::filesystem::path folder = directory.path() / "cache" / "com.example.app";
    std::filesystem::path file = folder / "peers-x.json";
};

TEST_F(PeerCacheFile, KeepsTheListPrivatelyAndGivesItBack) {
    const std::string peers = R"([{"id":"p1","name":"web-1","connected":true}])";
    ASSERT_TRUE(save_peer_list(file, api_url, peers));
    EXPECT_EQ(permissions_of(folder), 0700u);
    EXPECT_EQ(permissions_of(file), 0600u);
    EXPECT_EQ(read_bytes(file), R"({"apiUrl":"https://mesh.example.com","peers":)" + peers + "}");

    const auto answer = load_peer_list(file, api_url);
    ASSERT_TRUE(answer);
    const auto kept = json::parse(*answer);
    EXPECT_EQ(kept["peers"], json::parse(peers));
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(kept["savedAt"].get<std::int64_t>() / 1000, status.st_mtim.tv_sec);
}

TEST_F(PeerCacheFile, TheSameListIsNotRewrittenButItsTimeMovesOn) {
    ASSERT_TRUE(save_peer_list(file, api_url, "[]"));
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // An old time, so that the renewal shows.
    const timespec old_times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old_times, 0), 0);

    ASSERT_TRUE(save_peer_list(file, api_url, "[]"));
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "an unchanged list was written again";
    EXPECT_GT(after.st_mtim.tv_sec, 1000);

    ASSERT_TRUE(save_peer_list(file, api_url, R"([{"id":"p2"}])"));
    struct stat changed {};
    ASSERT_EQ(::stat(file.c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, before.st_ino) << "a changed list replaces the file";
}

TEST_F(PeerCacheFile, AFileThatIsNoKeptListOfThisUrlIsIgnoredAndReplaced) {
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{\"apiUrl\":\"https://mesh.example.com\",\"peers\":[{"},
        {"empty", ""},
        {"an array", "[]"},
        {"another URL", R"({"apiUrl":"https://other.example.com","peers":[]})"},
        {"no URL", R"({"peers":[]})"},
        {"peers not an array", R"({"apiUrl":"https://mesh.example.com","peers":{}})"},
        {"binary", std::string("\0\xff\xfe", 3)},
    };
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : cases) {
        write_bytes(file, bytes);
        EXPECT_FALSE(load_peer_list(file, api_url)) << name;
        ASSERT_TRUE(save_peer_list(file, api_url, "[]")) << name;
        EXPECT_TRUE(load_peer_list(file, api_url)) << name;
    }
    EXPECT_FALSE(load_peer_list(folder / "missing.json", api_url));
    EXPECT_FALSE(load_peer_list(folder, api_url)) << "a folder";
}

TEST_F(PeerCacheFile, OnlyAJsonArrayIsKept) {
    for (std::string_view text : {"", "{}", "null", "[", "[1,]", "\"[]\"", "[] []"}) {
        EXPECT_FALSE(save_peer_list(file, api_url, text)) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(save_peer_list(file, api_url, " \n[ ]"));
}

TEST_F(PeerCacheFile, DeletingRemovesTheListAndNeedsNone) {
    ASSERT_TRUE(save_peer_list(file, api_url, "[]"));
    ASSERT_TRUE(delete_peer_list(file));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(delete_peer_list(file)) << "no file is no failure";
}

}  // namespace
}  // namespace peer_cache
