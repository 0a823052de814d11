/*
 * Checks how a list of peers is cached on disk per API URL and account: where its file lies, what
 * a save writes and what a load accepts. The location tests pass a made-up environment to
 * kept_list_file and compare the paths it returns. The other tests hand a path in a temporary
 * directory straight to save, load and delete, so storage is checked apart from naming. A load has
 * to refuse whatever does not hold exactly the expected list, and the next save has to put a good
 * one in its place. Inode numbers tell a replaced file from one left as it was.
 */
#include "kept_list/kept_list.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kept_list/kept_list_location.hpp"
#include "support/temporary_directory.hpp"

namespace kept_list {
namespace {

using nlohmann::json;
using test_support::permissions_of;
using test_support::read_bytes;
using test_support::TemporaryDirectory;
using test_support::write_bytes;

// The JSON literals in the tests below spell this URL out, so the two must change together.
constexpr std::string_view api_url = "https://mesh.example.com";
constexpr std::string_view identifier = "com.example.app";

platform::EnvironmentLookup environment_of(std::map<std::string, std::string> variables) {
    // The map is moved into the lambda, so the lookup owns its variables and stays valid after
    // this function returns. An unset variable gives nullopt, which differs from one set to an
    // empty string.
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        auto found = variables.find(std::string(name));
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

TEST(KeptListLocation, FollowsTheCacheHome) {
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
        auto file = kept_list_file(environment_of(c.variables), identifier, api_url, "");
        if (!c.folder) {
            EXPECT_FALSE(file) << c.name;
            continue;
        }
        // This must stop the test on failure, because the next line dereferences the result. The
        // message is evaluated only when the check fails, so error() is not called on a result
        // that holds a path.
        ASSERT_TRUE(file) << c.name << ": " << file.error();
        EXPECT_EQ(file->parent_path(), *c.folder) << c.name;
    }
}

TEST(KeptListLocation, OneFileNamedByTheUrlsHash) {
    const auto environment = environment_of({{"HOME", "/home/u"}});
    const auto first = kept_list_file(environment, identifier, api_url, "").value();
    EXPECT_EQ(first, kept_list_file(environment, identifier, api_url, "").value());
    // SHA-256 of "https://mesh.example.com"; the name holds nothing of the URL itself.
    EXPECT_EQ(first.filename().string().size(), std::string("peers-.json").size() + 64);
    EXPECT_EQ(first.filename().string().find("mesh"), std::string::npos);
    // A trailing slash alone makes another URL with another file. The last entry would climb out
    // of the folder if it were pasted into the name, which the comparison of parent paths would
    // show.
    for (std::string_view other : {"https://mesh.example.com/", "https://mesh.example.org", "../../etc/passwd"}) {
        const auto file = kept_list_file(environment, identifier, other, "").value();
        EXPECT_NE(file, first) << other;
        EXPECT_EQ(file.parent_path(), first.parent_path()) << other;
    }
}

TEST(KeptListLocation, EachFurtherAccountAtAUrlHasAFileOfItsOwn) {
    const auto environment = environment_of({{"HOME", "/home/u"}});
    const auto first = kept_list_file(environment, identifier, api_url, "").value();
    const auto second = kept_list_file(environment, identifier, api_url, "a2").value();
    const auto third = kept_list_file(environment, identifier, api_url, "a3").value();
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_EQ(second.parent_path(), first.parent_path());
}

// A further account's id takes the token store's rule, so that the kept
// list and the token of one account are named alike.
TEST(KeptListLocation, AnAccountIdOutsideItsAlphabetNamesNoFile) {
    const auto environment = environment_of({{"HOME", "/home/u"}});
    // The empty id stands for the first account and so names a file, although the error text asks
    // for 1 to 64 characters. The 64 and 65 letter rows sit on either side of the length limit.
    const struct {
        std::string account;
        bool named;
    } cases[] = {
        {"", true},
        {"a2", true},
        {"A-z_09", true},
        {std::string(64, 'a'), true},
        {std::string(65, 'a'), false},
        {"../x", false},
        {"a b", false},
        {"a\nb", false},
        {"a/b", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.account);
        const auto file = kept_list_file(environment, identifier, api_url, row.account);
        if (row.named) {
            EXPECT_TRUE(file.has_value()) << file.error();
        } else {
            ASSERT_FALSE(file.has_value());
            EXPECT_EQ(file.error(), "The account id must be 1 to 64 letters, digits, '_' or '-'");
        }
    }
}

// GoogleTest builds a new fixture for each test, so no file carries over from one to the next.
// Members are initialised in the order of declaration: directory has to come before folder, and
// folder before file. These are only paths; the folder comes into being through a save or through
// the test itself.
class KeptListFile : public ::testing::Test {
protected:
    TemporaryDirectory directory;
    std::filesystem::path folder = directory.path() / "cache" / "com.example.app";
    std::filesystem::path file = folder / "peers-x.json";
};

TEST_F(KeptListFile, KeepsTheListPrivatelyAndGivesItBack) {
    const std::string peers =
        R"([{"id":"p1","name":"web-1","connected":true,"groups":[{"id":"g1","name":"All","peers_count":1}]}])";
    ASSERT_TRUE(save_kept_list(file, api_url, "", peers));
    EXPECT_EQ(permissions_of(folder), 0700u);
    EXPECT_EQ(permissions_of(file), 0600u);
    // Compares the whole file: the URL comes first, then the peers text byte for byte, with no
    // "account" member for the empty account id.
    EXPECT_EQ(read_bytes(file), R"({"apiUrl":"https://mesh.example.com","peers":)" + peers + "}");

    const auto answer = load_kept_list(file, api_url);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->starts_with("{\"peers\":" + peers + ",\"savedAt\":")) << "the stored text as it is";
    const auto kept = json::parse(*answer);
    EXPECT_EQ(kept["peers"], json::parse(peers));
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // savedAt is in milliseconds and st_mtim.tv_sec in seconds, so a savedAt of 5123 matches a
    // file time of 5. The time comes from the file itself, as the saved bytes checked above hold
    // none.
    EXPECT_EQ(kept["savedAt"].get<std::int64_t>() / 1000, status.st_mtim.tv_sec);
}

TEST_F(KeptListFile, TheSameListIsNotRewrittenButItsTimeMovesOn) {
    ASSERT_TRUE(save_kept_list(file, api_url, "", "[]"));
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // An old time, so that the renewal shows.
    const timespec old_times[2] = {{1000, 0}, {1000, 0}};
    // Sets access and modification time to 1000 seconds after the epoch. Without this, two saves
    // within the same second would leave tv_sec equal and the renewal could not be seen.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old_times, 0), 0);

    ASSERT_TRUE(save_kept_list(file, api_url, "", "[]"));
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "an unchanged list was written again";
    EXPECT_GT(after.st_mtim.tv_sec, 1000);

    ASSERT_TRUE(save_kept_list(file, api_url, "", R"([{"id":"p2","name":"web-2"}])"));
    struct stat changed {};
    ASSERT_EQ(::stat(file.c_str(), &changed), 0);
    // A differing inode means that a new file took the name, rather than the old one being
    // overwritten in place. The earlier number still serves for comparison, since the save before
    // this one kept the inode.
    EXPECT_NE(changed.st_ino, before.st_ino) << "a changed list replaces the file";
}

// A list of several read blocks, compared with files that differ from its
// save only past the first block, or only in their length.
TEST_F(KeptListFile, AListIsWrittenAgainWhereverItsFileDiffers) {
    std::string peers = "[";
    // Entries with a four-digit number take 28 bytes with their comma, so 8000 of them come to
    // roughly 223,000 bytes.
    for (int i = 0; i < 8000; ++i)
        peers += (i ? ",{\"id\":\"p" : "{\"id\":\"p") + std::to_string(i) + "\",\"name\":\"web\"}";
    peers += "]";
    ASSERT_TRUE(save_kept_list(file, api_url, "", peers));
    const std::string saved = read_bytes(file);
    // Three blocks of 64 KiB are 196,608 bytes. The file has to be longer than that for the case
    // near its end to fall beyond the third block.
    ASSERT_GT(saved.size(), 3u * 64 * 1024);

    // Flipping the lowest bit always gives a different byte and keeps the length. Five bytes from
    // the end stands the "b" of the last "web", which becomes "c": the file is still valid JSON,
    // so only a comparison of the bytes can tell it apart.
    const auto flipped = [&saved](std::size_t at) {
        std::string bytes = saved;
        bytes.replace(at, 1, 1, static_cast<char>(saved[at] ^ 1));
        return bytes;
    };
    const struct {
        const char* name;
        std::string file;
        bool rewritten;
    } cases[] = {
        {"the very bytes", saved, false},
        {"a byte changed in the last block", flipped(saved.size() - 5), true},
        {"a byte changed where a block ends", flipped(64 * 1024 - 1), true},
        {"the last byte missing", saved.substr(0, saved.size() - 1), true},
        {"a byte more", saved + " ", true},
        {"empty", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(file, c.file);
        // Taken after the altered bytes are written, so that a change of inode can only come from
        // the save that follows.
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        ASSERT_TRUE(save_kept_list(file, api_url, "", peers));
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino != before.st_ino, c.rewritten);
        EXPECT_EQ(read_bytes(file), saved);
    }
}

TEST_F(KeptListFile, AFileThatIsNoKeptListOfThisUrlIsIgnoredAndReplaced) {
    // Under "text after the object" the extra text is a single space, which JSON itself would
    // allow, yet the load has to refuse it. The binary case passes its length because the string
    // would otherwise end at its leading zero byte.
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{\"apiUrl\":\"https://mesh.example.com\",\"peers\":[{"},
        {"empty", ""},
        {"an array", "[]"},
        {"another URL", R"({"apiUrl":"https://other.example.com","peers":[]})"},
        {"no URL", R"({"peers":[]})"},
        {"peers not an array", R"({"apiUrl":"https://mesh.example.com","peers":{}})"},
        {"a peer without a name", R"({"apiUrl":"https://mesh.example.com","peers":[{"id":"p1"}]})"},
        {"text after the object", R"({"apiUrl":"https://mesh.example.com","peers":[]} )"},
        {"binary", std::string("\0\xff\xfe", 3)},
    };
    // The first case writes its file before any save has had the chance to make the folder.
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : cases) {
        write_bytes(file, bytes);
        EXPECT_FALSE(load_kept_list(file, api_url)) << name;
        ASSERT_TRUE(save_kept_list(file, api_url, "", "[]")) << name;
        EXPECT_TRUE(load_kept_list(file, api_url)) << name;
    }
    EXPECT_FALSE(load_kept_list(folder / "missing.json", api_url));
    EXPECT_FALSE(load_kept_list(folder, api_url)) << "a folder";
}

TEST_F(KeptListFile, OnlyAPeerListIsKept) {
    // Besides broken JSON, this covers valid JSON of the wrong shape: an empty id, a "connected"
    // that is no boolean, a group with an empty name. Other tests save peers that have neither
    // "connected" nor "groups", so those members may be absent.
    for (std::string_view text : {"", "{}", "null", "[", "[1,]", "\"[]\"", "[] []", R"([{"id":"p1"}])",
                                  R"([{"id":"","name":"web-1"}])", R"([{"id":"p1","name":"web-1","connected":"yes"}])",
                                  R"([{"id":"p1","name":"web-1","groups":[{"id":"g1","name":""}]}])"}) {
        EXPECT_FALSE(save_kept_list(file, api_url, "", text)) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    // White space before and inside the array is accepted, and the same path that stayed empty
    // through the refusals now takes a list.
    EXPECT_TRUE(save_kept_list(file, api_url, "", " \n[ ]"));
}

// Shapes a file in the cache folder can take that no save of ours leaves:
// each is no kept list, answered at once without reading it whole, and the
// next save puts a kept list in its place.
TEST_F(KeptListFile, AFileOfAnotherShapeIsNoKeptListAndIsReplaced) {
    // This is a valid kept list for the same URL and lies outside the folder that each case
    // clears. A load through the link can therefore be refused only because of the link, not
    // because of the content.
    const auto elsewhere = directory.path() / "elsewhere.json";
    write_bytes(elsewhere, R"({"apiUrl":"https://mesh.example.com","peers":[]})");
    const auto peers_json = R"([{"id":"p1","name":"web-1"}])";
    // Each function runs later, in the loop, once the folder is empty again. An ASSERT inside one
    // leaves only that function, not the whole test.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"nested 100,000 levels deep",
         [&] {
             // The brackets balance and the file is only about 200 KB, so its depth is what sets
             // it apart. A parser that recursed once per level could run out of stack here.
             write_bytes(file, R"({"apiUrl":"https://mesh.example.com","peers":[)" + std::string(100'000, '[') +
                                   std::string(100'000, ']') + "]}");
         }},
        {"1 GiB, sparse",
         [&] {
             write_bytes(file, R"({"apiUrl":"https://mesh.example.com","peers":[)");
             // Truncating to a greater length extends the file to 1,073,741,824 bytes that read as
             // zeros, without storing them on file systems that support holes.
             ASSERT_EQ(::truncate(file.c_str(), off_t{1} << 30), 0);
         }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", file); }},
        {"a link to a kept list elsewhere", [&] { std::filesystem::create_symlink(elsewhere, file); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        make();
        // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
        // load that did so would hang instead of failing.
        EXPECT_FALSE(load_kept_list(file, api_url));
        ASSERT_TRUE(save_kept_list(file, api_url, "", peers_json));
        // symlink_status does not follow links, so a link left in place would fail this check even
        // if its target were a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
        EXPECT_TRUE(load_kept_list(file, api_url));
    }
    EXPECT_EQ(read_bytes(elsewhere), R"({"apiUrl":"https://mesh.example.com","peers":[]})")
        << "the link's target is left alone";
}

TEST_F(KeptListFile, AFolderThatIsALinkKeepsWorkingAndItsTargetKeepsItsMode) {
    const auto target = directory.path() / "target";
    std::filesystem::create_directories(target);
    // Sets the mode outright, because the one create_directories gives depends on the umask. 0755
    // differs from the 0700 expected of a folder that a save makes, so a save that changed the
    // target's mode would show.
    ASSERT_EQ(::chmod(target.c_str(), 0755), 0);
    std::filesystem::create_directories(folder.parent_path());
    std::filesystem::create_directory_symlink(target, folder);
    ASSERT_TRUE(save_kept_list(file, api_url, "", "[]"));
    EXPECT_TRUE(load_kept_list(file, api_url));
    EXPECT_EQ(permissions_of(target), 0755u);
}

TEST_F(KeptListFile, ASaveRemovesTheTemporaryFilesACrashLeft) {
    std::filesystem::create_directories(folder);
    const auto stale = folder / ".peers-x.json.1234abcd.tmp";
    const auto fresh = folder / ".peers-x.json.5678ef.tmp";
    const auto other = folder / ".settings.json.1234abcd.tmp";
    for (const auto& path : {stale, fresh, other}) write_bytes(path, "half a list");
    const timespec old_times[2] = {{1000, 0}, {1000, 0}};
    // The other file is made just as old as the stale one, so its name is the only reason left for
    // it to survive. The fresh one matches the name pattern and is spared for its age.
    for (const auto& path : {stale, other}) ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old_times, 0), 0);

    ASSERT_TRUE(save_kept_list(file, api_url, "", "[]"));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(fresh)) << "a save of another process may be writing it";
    EXPECT_TRUE(std::filesystem::exists(other)) << "another file's";
}

TEST_F(KeptListFile, AFurtherAccountsListNamesItsAccountAndIsNoOtherAccountsList) {
    ASSERT_TRUE(save_kept_list(file, api_url, "a2", "[]"));
    EXPECT_EQ(read_bytes(file), R"({"apiUrl":"https://mesh.example.com","account":"a2","peers":[]})");
    EXPECT_TRUE(load_kept_list(file, api_url, "a2"));
    // All the loads here use one path, so the account has to be checked against the file's content
    // and not merely its name. Leaving out the last argument asks for the first account's list.
    EXPECT_FALSE(load_kept_list(file, api_url, "a3"));
    EXPECT_FALSE(load_kept_list(file, api_url)) << "the first account's list";
    ASSERT_TRUE(save_kept_list(file, api_url, "", "[]"));
    EXPECT_FALSE(load_kept_list(file, api_url, "a2"));
}

TEST_F(KeptListFile, DeletingRemovesTheListAndNeedsNone) {
    ASSERT_TRUE(save_kept_list(file, api_url, "", "[]"));
    ASSERT_TRUE(delete_kept_list(file));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(delete_kept_list(file)) << "no file is no failure";
}

}  // namespace
}  // namespace kept_list
