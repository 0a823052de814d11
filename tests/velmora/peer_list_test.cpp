// Reading, converting and writing peer lists, end to end and through the
// exact reader alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velmora/peer_list/detail/json_string.hpp"
#include "velmora/peer_list/detail/peer_list_buffers.hpp"
#include "velmora/peer_list/peer_conversion.hpp"
#include "velmora/peer_list/peer_list_exact_reader.hpp"
#include "velmora/peer_list/peer_list_reader.hpp"
#include "velmora/peer_list/peer_list_writer.hpp"

namespace velmora {
namespace {

// No separator is added between the copies, so callers that build lists put the comma inside the
// text; zero times gives an empty string.
std::string repeat(std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// Runs the whole path from API text to written text. A failed reading comes back as "error: " plus
// its description, which cannot equal an expected list, since those start with a bracket; a broken
// row therefore shows its reason in the mismatch.
std::string read_convert_write(std::string_view json) {
    PeerListReading reading = read_peer_list(json);
    if (reading.error) return "error: " + *reading.error;
    std::vector<Peer> peers;
    // Each record is moved out of the reading, so reading.peers must not be used after this loop.
    // The reading itself stays in scope until the text is written, so storage it owns is still
    // there for the writer.
    for (ApiPeer& peer : reading.peers) peers.push_back(to_peer(std::move(peer)));
    return write_peer_list(peers);
}

// The written form of a peer whose optional fields are all absent.
std::string bare_peer(std::string_view id, std::string_view name, std::string_view groups = "") {
    // The arguments are pasted in without escaping, so id and name must already be in JSON's
    // written form, and groups must be the comma-separated entries without the surrounding
    // brackets. Left out, groups gives an empty array, not null.
    return "{\"id\":\"" + std::string(id) + "\",\"name\":\"" + std::string(name) +
           "\",\"hostname\":null,\"ip\":null,\"ipv6\":null,\"connected\":false,\"last_seen\":null,\"os\":null,"
           "\"dns_label\":null,\"groups\":[" +
           std::string(groups) +
           "],\"version\":null,\"city_name\":null,"
           "\"country_code\":null}";
}

// The written text is compared byte for byte, so it fixes the order of the fields, the explicit
// nulls and the absence of white space as well as the values.
struct ValidCase {
    const char* name;
    std::string json;
    std::string written;
};

// Two tests walk this one table, the full round trip and the exact reader, so a row added here is
// checked on both. The static is built at the first call and then shared by reference.
const std::vector<ValidCase>& valid_cases() {
    // The rows pin the fallback order for a peer's name: a name that is not blank, then a host
    // name that is not blank, then a non-empty id, then "Unknown peer". A peer's id is tested for
    // emptiness and not for blankness, so id "  " with name "" gives the name "  ". Groups differ:
    // id " " with name " " turns both into "Unnamed group", and a group without an id takes its
    // name, so {"name":"Ops"} gets the id "Ops". Fallbacks replace just the id and name; a blank
    // host name is written back unchanged.
    static const std::vector<ValidCase> cases = {
        {"empty array", "[]", "[]"},
        {"white space around the array", " \r\n\t[ ]\n ", "[]"},
        {"only an id names the peer", R"([{"id":"p1"}])", "[" + bare_peer("p1", "p1") + "]"},
        {"empty object", "[{}]", "[" + bare_peer("Unknown peer", "Unknown peer") + "]"},
        {"blank name takes the host name, which stays", R"([{"id":"p","name":"  ","hostname":"box"}])",
         R"([{"id":"p","name":"box","hostname":"box","ip":null,"ipv6":null,"connected":false,"last_seen":null,"os":null,"dns_label":null,"groups":[],"version":null,"city_name":null,"country_code":null}])"},
        {"a name with spaces around it is kept", R"([{"id":"p","name":" a b "}])", "[" + bare_peer("p", " a b ") + "]"},
        {"an id of spaces still names the peer", R"([{"id":"  ","name":""}])", "[" + bare_peer("  ", "  ") + "]"},
        {"blank host name and empty id", R"([{"id":"","name":"","hostname":" \t"}])",
         R"([{"id":"Unknown peer","name":"Unknown peer","hostname":" \t","ip":null,"ipv6":null,"connected":false,"last_seen":null,"os":null,"dns_label":null,"groups":[],"version":null,"city_name":null,"country_code":null}])"},
        {"Unicode white space is blank", "[{\"id\":\"p\",\"name\":\"\u00a0\u3000\u2029\",\"hostname\":\"h\"}]",
         R"([{"id":"p","name":"h","hostname":"h","ip":null,"ipv6":null,"connected":false,"last_seen":null,"os":null,"dns_label":null,"groups":[],"version":null,"city_name":null,"country_code":null}])"},
        {"a zero-width space is not white space", "[{\"id\":\"p\",\"name\":\"\u200b\"}]",
         "[" + bare_peer("p", "\u200b") + "]"},
        {"groups are normalised one by one",
         R"([{"id":"p","name":"n","groups":[{},{"id":"g1"},{"name":"Ops","peers_count":3},{"id":" ","name":" "},{"id":"g2","name":"\t"}]}])",
         "[" +
             bare_peer("p", "n",
                       R"({"id":"Unnamed group","name":"Unnamed group","peers_count":null},)"
                       R"({"id":"g1","name":"g1","peers_count":null},)"
                       R"({"id":"Ops","name":"Ops","peers_count":3},)"
                       R"({"id":"Unnamed group","name":"Unnamed group","peers_count":null},)"
                       R"({"id":"g2","name":"g2","peers_count":null})") +
             "]"},
        {"peers_count range ends",
         R"([{"id":"p","name":"n","groups":[{"id":"a","name":"a","peers_count":0},{"id":"b","name":"b","peers_count":4294967295},{"id":"c","name":"c","peers_count":null}]}])",
         "[" +
             bare_peer("p", "n",
                       R"({"id":"a","name":"a","peers_count":0},{"id":"b","name":"b","peers_count":4294967295},)"
                       R"({"id":"c","name":"c","peers_count":null})") +
             "]"},
        {"null optional fields read as absent",
         R"([{"id":"p","name":"n","hostname":null,"ip":null,"ipv6":null,"last_seen":null,"os":null,"dns_label":null,"version":null,"city_name":null,"country_code":null}])",
         "[" + bare_peer("p", "n") + "]"},
        {"every field, in any order, written in record order",
         R"([{"country_code":"DE","city_name":"Berlin","version":"0.28.4","groups":[{"peers_count":2,"name":"Ops","id":"g"}],)"
         R"("dns_label":"box.velmora.cloud","os":"Linux 6.1","last_seen":"2024-05-01T10:00:00Z","connected":true,)"
         R"("ipv6":"fd00::1","ip":"100.64.0.7","hostname":"box","name":"Box","id":"p7"}])",
         R"([{"id":"p7","name":"Box","hostname":"box","ip":"100.64.0.7","ipv6":"fd00::1","connected":true,)"
         R"("last_seen":"2024-05-01T10:00:00Z","os":"Linux 6.1","dns_label":"box.velmora.cloud",)"
         R"("groups":[{"id":"g","name":"Ops","peers_count":2}],"version":"0.28.4","city_name":"Berlin","country_code":"DE"}])"},
        {"unknown keys are skipped whatever they hold, also twice",
         R"([{"x":{"a":[1,-2.5e3,{"b":null}],"c":"\u00e9"},"x":[true,false],"ID":7,"id":"p","name":"n","extra":null}])",
         "[" + bare_peer("p", "n") + "]"},
        {"unknown keys in groups are skipped",
         R"([{"id":"p","name":"n","groups":[{"id":"g","name":"G","kind":{"deep":[[]]}}]}])",
         "[" + bare_peer("p", "n", R"({"id":"g","name":"G","peers_count":null})") + "]"},
        {"escapes are decoded and written back as JSON needs",
         R"([{"id":"a\"b\\c\/d\u0001\n\t\u00e9\ud83d\ude00","name":"\u007f"}])",
         "[" + bare_peer("a\\\"b\\\\c/d\\u0001\\n\\t\u00e9\U0001F600", "\x7f") + "]"},
        {"escaped keys are compared unescaped", R"([{"i\u0064":"p","\u006eame":"n"}])",
         "[" + bare_peer("p", "n") + "]"},
        {"numbers beyond 64 bits in unknown values",
         R"([{"x":123456789012345678901234567890,"y":1e400,"id":"p","name":"n"}])", "[" + bare_peer("p", "n") + "]"},
        {"a zero count with a negative zero elsewhere",
         R"([{"x":-0,"id":"p","name":"n","groups":[{"id":"g","name":"G","peers_count":0}]}])",
         "[" + bare_peer("p", "n", R"({"id":"g","name":"G","peers_count":0})") + "]"},
        {"deep nesting in an unknown value",
         "[{\"x\":" + std::string(5000, '[') + std::string(5000, ']') + ",\"id\":\"p\",\"name\":\"n\"}]",
         "[" + bare_peer("p", "n") + "]"},
        {"duplicate ids stay", R"([{"id":"p","name":"a"},{"id":"p","name":"b"}])",
         "[" + bare_peer("p", "a") + "," + bare_peer("p", "b") + "]"},
    };
    return cases;
}

TEST(PeerList, ReadsConvertsAndWrites) {
    for (const ValidCase& row : valid_cases()) {
        // Many rows share one assertion, so the trace is what tells which row failed.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read_convert_write(row.json), row.written);
    }
}

// The exact reader is the fallback for everything the fast one gives up on,
// so it must read every valid list to the same records.
TEST(PeerList, ExactReaderAgreesOnValidLists) {
    for (const ValidCase& row : valid_cases()) {
        SCOPED_TRACE(row.name);
        PeerListReading exact = detail::read_peer_list_exactly(row.json);
        // The message is evaluated only when the assertion fails, which is when error holds a
        // value, so the dereference is valid.
        ASSERT_FALSE(exact.error) << *exact.error;
        // Records are compared before conversion, so a difference that the name fallbacks would
        // hide in the written text still shows here.
        EXPECT_EQ(exact.peers, read_peer_list(row.json).peers);
    }
}

// The description is matched in full, including the line and column at its end, so a change to
// either the wording or the position counting breaks the row.
struct InvalidCase {
    const char* name;
    std::string json;
    std::string description;
};

// A failed ASSERT returns from this helper alone, so the caller's loop still goes on to the
// remaining rows.
void expect_rejected(const InvalidCase& row) {
    SCOPED_TRACE(row.name);
    PeerListReading reading = read_peer_list(row.json);
    // A rejected list must hand back no peers, not even the good ones read before the problem; the
    // row with a bad second peer depends on this.
    EXPECT_TRUE(reading.peers.empty());
    // This must come before the next line, which dereferences the optional.
    ASSERT_TRUE(reading.error);
    EXPECT_EQ(*reading.error, row.description);
}

TEST(PeerList, RejectsTheWholeListWithThePosition) {
    const InvalidCase cases[] = {
        {"empty body", "", "EOF while parsing a value at line 1 column 0"},
        {"only white space", "  \n ", "EOF while parsing a value at line 2 column 1"},
        {"not JSON", "x", "expected value at line 1 column 1"},
        {"html", "<html>", "expected value at line 1 column 1"},
        {"byte order mark", "\xEF\xBB\xBF[]", "expected value at line 1 column 1"},
        {"object body", R"({"id":"a"})", "invalid type: map, expected a sequence at line 1 column 0"},
        {"object body after white space", "\n  {}", "invalid type: map, expected a sequence at line 2 column 2"},
        {"string body", R"("peers")", "invalid type: string \"peers\", expected a sequence at line 1 column 7"},
        {"null body", "null", "invalid type: null, expected a sequence at line 1 column 4"},
        {"trailing characters", "[] x", "trailing characters at line 1 column 4"},
        {"second array", "[][]", "trailing characters at line 1 column 3"},
        {"number element", "[5]", "invalid type: integer `5`, expected struct ApiPeer at line 1 column 2"},
        {"array element", "[[]]", "invalid type: sequence, expected struct ApiPeer at line 1 column 1"},
        {"null id", R"([{"id":null}])", "invalid type: null, expected a string at line 1 column 11"},
        {"null name", R"([{"name":null}])", "invalid type: null, expected a string at line 1 column 13"},
        {"null connected", R"([{"connected":null}])", "invalid type: null, expected a boolean at line 1 column 18"},
        {"null groups", R"([{"groups":null}])", "invalid type: null, expected a sequence at line 1 column 15"},
        {"string connected", R"([{"connected":"true"}])",
         "invalid type: string \"true\", expected a boolean at line 1 column 20"},
        {"number connected", R"([{"connected":1}])",
         "invalid type: integer `1`, expected a boolean at line 1 column 15"},
        {"number host name", R"([{"hostname":12.5}])",
         "invalid type: floating point `12.5`, expected a string at line 1 column 17"},
        {"object groups", R"([{"groups":{}}])", "invalid type: map, expected a sequence at line 1 column 11"},
        {"number group", R"([{"groups":[5]}])",
         "invalid type: integer `5`, expected struct PeerGroup at line 1 column 13"},
        {"null group id", R"([{"groups":[{"id":null}]}])", "invalid type: null, expected a string at line 1 column 22"},
        {"negative count", R"([{"groups":[{"peers_count":-1}]}])",
         "invalid value: integer `-1`, expected u32 at line 1 column 29"},
        {"negative zero count", R"([{"groups":[{"peers_count":-0}]}])",
         "invalid value: integer `-0`, expected u32 at line 1 column 29"},
        {"fractional count", R"([{"groups":[{"peers_count":1.5}]}])",
         "invalid type: floating point `1.5`, expected u32 at line 1 column 30"},
        {"exponent count", R"([{"groups":[{"peers_count":1e3}]}])",
         "invalid type: floating point `1e3`, expected u32 at line 1 column 30"},
        {"count too large", R"([{"groups":[{"peers_count":4294967296}]}])",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 37"},
        {"string count", R"([{"groups":[{"peers_count":"3"}]}])",
         "invalid type: string \"3\", expected u32 at line 1 column 30"},
        {"duplicate id", R"([{"id":"a","id":"b"}])", "duplicate field `id` at line 1 column 15"},
        {"duplicate null optional", R"([{"os":null,"os":null}])", "duplicate field `os` at line 1 column 16"},
        {"duplicate group name", R"([{"groups":[{"name":"a","name":"b"}]}])",
         "duplicate field `name` at line 1 column 30"},
        {"malformed unknown array", R"([{"extra":[1 2]}])", "expected `,` or `]` at line 1 column 14"},
        {"malformed unknown literal", R"([{"extra":{"a":tru}}])", "expected ident at line 1 column 19"},
        {"unknown value with a raw control character", "[{\"extra\":\"a\x01\"}]",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 13"},
        {"unknown value with a bad escape", R"([{"extra":"\q"}])", "invalid escape at line 1 column 13"},
        {"lone surrogate", R"([{"id":"\ud800"}])", "lone leading surrogate in hex escape at line 1 column 14"},
        {"leading zero", R"([{"extra":01}])", "invalid number at line 1 column 12"},
        {"trailing comma in the list", R"([{"id":"a"},])", "trailing comma at line 1 column 13"},
        {"trailing comma in an object", R"([{"id":"a",}])", "trailing comma at line 1 column 12"},
        {"missing colon", R"([{"id" "a"}])", "expected `:` at line 1 column 8"},
        {"key not a string", R"([{id:"a"}])", "key must be a string at line 1 column 3"},
        {"unclosed list", R"([{"id":"a"})", "EOF while parsing a list at line 1 column 11"},
        {"unclosed object", R"([{"id":"a")", "EOF while parsing an object at line 1 column 10"},
        {"unclosed string", R"([{"id":"a)", "EOF while parsing a string at line 1 column 9"},
        {"invalid UTF-8 in a string", "[{\"id\":\"\xFF\"}]", "invalid unicode code point at line 1 column 9"},
        {"problem on a later line", "[\n  {\"id\": 5}\n]",
         "invalid type: integer `5`, expected a string at line 2 column 10"},
        {"a bad second peer fails the first too", R"([{"id":"a"},{"connected":"no"}])",
         "invalid type: string \"no\", expected a boolean at line 1 column 29"},
    };
    for (const InvalidCase& row : cases) expect_rejected(row);
}

// A description quotes at most 1,024 bytes of the value, as written between
// its quotes or backticks, cut between characters and marked with "…".
TEST(PeerList, QuotesAtMostAKibibyteOfTheOffendingValue) {
    // Exactly the limit: this text must be quoted whole in one row, and it is also what remains of
    // the 2,000-byte string in another.
    const std::string a1024(1024, 'a');
    // The cut shortens the quote but not the position, which still covers the full value. The
    // prefix [{"connected":" takes 15 bytes, so 2,000 letters put the closing quote at column
    // 2016. With 1,023 letters before a two-byte character, one byte of room is left and the
    // character is dropped whole. An escape such as \n counts as its two written bytes, so 512 of
    // the 600 fit. For the fraction, "1." uses two bytes and leaves room for 1,022 digits.
    const InvalidCase cases[] = {
        {"long string", R"([{"connected":")" + std::string(2000, 'a') + R"("}])",
         "invalid type: string \"" + a1024 + "\u2026\", expected a boolean at line 1 column 2016"},
        {"string of 1,024 bytes whole", R"([{"connected":")" + a1024 + R"("}])",
         "invalid type: string \"" + a1024 + "\", expected a boolean at line 1 column 1040"},
        {"cut before a character that does not fit whole",
         R"([{"connected":")" + std::string(1023, 'a') + "\u00e9bbb\"}]",
         "invalid type: string \"" + std::string(1023, 'a') + "\u2026\", expected a boolean at line 1 column 1044"},
        {"escapes count as written", R"([{"connected":")" + repeat(R"(\n)", 600) + R"("}])",
         "invalid type: string \"" + repeat(R"(\n)", 512) + "\u2026\", expected a boolean at line 1 column 1216"},
        {"long integer", R"([{"id":)" + std::string(1500, '7') + "}]",
         "invalid type: integer `" + std::string(1024, '7') + "\u2026`, expected a string at line 1 column 1507"},
        {"count with too many digits", R"([{"groups":[{"peers_count":)" + std::string(1500, '9') + "}]}]",
         "invalid value: integer `" + std::string(1024, '9') + "\u2026`, expected u32 at line 1 column 1527"},
        {"count with a long fraction", R"([{"groups":[{"peers_count":1.)" + std::string(1500, '5') + "}]}]",
         "invalid type: floating point `1." + std::string(1022, '5') + "\u2026`, expected u32 at line 1 column 1529"},
    };
    for (const InvalidCase& row : cases) expect_rejected(row);
}

// Peers and group entries count together, whatever their shape: a body of
// empty objects would otherwise expand a hundredfold into records.
TEST(PeerList, HoldsAtMostHalfAMillionPeersAndGroupEntries) {
    // The last element is added without a comma, so count must be at least 1; with 0 the unsigned
    // count - 1 would wrap round to a huge number of copies.
    const auto list = [](std::string_view element, std::size_t count) {
        return "[" + repeat(std::string(element) + ",", count - 1) + std::string(element) + "]";
    };
    // Each error points at the opening brace of entry 500,001. In the first row element k starts
    // at column 3k - 1, which gives 1500002. In the second the enclosing peer is one entry, so
    // group 500,000 is the one too many, at 3 * 500,000 + 10 = 1500010. In the third, 250,000
    // peers with a group each fill the limit, and the next peer starts at 16 * 250,000 + 2 =
    // 4000002.
    const InvalidCase over_the_limit[] = {
        {"a million empty peers", list("{}", 1'000'000),
         "the list holds more than 500000 peers and group entries at line 1 column 1500002"},
        {"one peer with a million groups", "[{\"groups\":" + list("{}", 1'000'000) + "}]",
         "the list holds more than 500000 peers and group entries at line 1 column 1500010"},
        {"peers of one group each, one too many", list(R"({"groups":[{}]})", 250'001),
         "the list holds more than 500000 peers and group entries at line 1 column 4000002"},
    };
    for (const InvalidCase& row : over_the_limit) expect_rejected(row);

    // One peer plus 499,999 groups makes exactly 500,000 entries, so this shows that the limit
    // itself is still accepted; together with the rows above it catches an error of one in either
    // direction.
    PeerListReading at_the_limit = read_peer_list("[{\"groups\":" + list("{}", 499'999) + "}]");
    ASSERT_FALSE(at_the_limit.error) << *at_the_limit.error;
    // The size is asserted first because the next line indexes the first peer.
    ASSERT_EQ(at_the_limit.peers.size(), 1u);
    EXPECT_EQ(at_the_limit.peers[0].groups.size(), 499'999u);
}

// As fetch_peers reads a list: the reading is converted, the list dropped.
void read_and_drop(const std::string& json) {
    PeerListReading reading = read_peer_list(json);
    // The reading is moved into a list that lives only for this statement, so the records are gone
    // before the function returns and the caller can measure what is still kept. A failed reading
    // is dropped unconverted.
    if (!reading.error) PeerList list = to_peer_list(std::move(reading));
}

// A list of `count` peers, each with a name of 100 bytes and a group.
std::string list_of(std::size_t count, std::string_view last_peer = R"({"id":"last"})") {
    // Each generated peer ends with a comma, and last_peer closes the list without one. It comes
    // on top of count, so list_of(1) holds two peers. Passing broken text as last_peer puts the
    // problem at the very end, after the good peers have been read.
    std::string json = "[";
    for (std::size_t i = 0; i < count; ++i) {
        json += R"({"id":"p)" + std::to_string(i) + R"(","name":")" + std::string(100, 'n') +
                R"(","groups":[{"id":"g","name":"G"}]},)";
    }
    return json + std::string(last_peer) + "]";
}

// The buffers a reading keeps for the next list are bounded, so one large
// answer does not leave the process holding its buffers for good.
TEST(PeerListBuffers, KeepAtMostTheirLimitAfterALargeList) {
    // The large list has to come first: the small one after it shows that ordinary use does not
    // bring the kept amount back above the limit.
    read_and_drop(list_of(20'000));  // some 3 MB of text, fifteen times that in buffers
    read_and_drop(list_of(1));
    EXPECT_LE(detail::kept_buffer_bytes(), detail::max_kept_buffer_bytes);
    // Without this check, keeping no buffers at all would also satisfy the limit above.
    EXPECT_GT(detail::kept_buffer_bytes(), 0u);  // small lists still reuse them
}

// A reading that fails gives nothing back: what it grew goes with it.
TEST(PeerListBuffers, KeepNothingFromAFailedReading) {
    // The first two rows fail at their last peer, so the reader has already worked through
    // thousands of good ones by then. The third holds max_list_entries + 1 empty objects, each of
    // them valid, so the count alone makes it fail.
    struct Case {
        const char* name;
        std::string json;
    } const cases[] = {
        // Each larger than the one before, so that none is within what an
        // earlier one could have left.
        {"malformed last peer", list_of(2'000, R"({"id":})")},
        {"wrong type in the last peer", list_of(4'000, R"({"connected":1})")},
        {"past the entry limit", "[" + repeat("{},", max_list_entries) + "{}]"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A small successful list runs before each row, so that the failing one starts from
        // buffers left by a normal reading. The amount is taken after it and before the failure;
        // in another order the comparison would say nothing about the failed reading.
        read_and_drop(list_of(1));
        const std::size_t before = detail::kept_buffer_bytes();
        // The reading is a temporary and is destroyed within this statement, so the next line
        // measures what is left after both the failure and the cleanup.
        ASSERT_TRUE(read_peer_list(row.json).error);
        // Equal or smaller both pass: a failed reading may give up buffers that were kept before
        // it, but must not add to them.
        EXPECT_LE(detail::kept_buffer_bytes(), before);
    }
}

TEST(PeerListWriter, EscapesControlCharactersAndKeepsUtf8) {
    // The length is given because the first byte is NUL; built from the literal alone, the string
    // would stop there and be empty.
    const std::string control_characters("\x00\x1f", 2);  // outlives the view below
    Peer peer;
    peer.id = control_characters;
    // The literal is split after \xbc because a hex escape takes in as many hex digits as follow,
    // and the c of the next piece would be read as part of it.
    peer.name =
        "b\xc3\xbc"
        "cher \"x\" \\ \b\f\r";
    peer.hostname = "h";
    peer.connected = true;
    peer.groups = {PeerGroup{.id = "g", .name = "G", .peers_count = 42}};
    const std::vector<Peer> peers = {peer};
    // Control characters with a short escape use it, as in \b, \f and \r, while 0x00 and 0x1f take
    // the six-character form. The two UTF-8 bytes sit in an ordinary literal between the raw ones,
    // since a raw literal would keep \xc3 as four plain characters.
    EXPECT_EQ(
        write_peer_list(peers),
        R"([{"id":"\u0000\u001f","name":"b)"
        "\xc3\xbc"
        R"(cher \"x\" \\ \b\f\r","hostname":"h","ip":null,"ipv6":null,)"
        R"("connected":true,"last_seen":null,"os":null,"dns_label":null,"groups":[{"id":"g","name":"G","peers_count":42}],)"
        R"("version":null,"city_name":null,"country_code":null}])");
}

// Clean text is skipped a word at a time; a character to escape must be
// found wherever it sits in the word, and bytes next to the escaped range
// (DEL, space, non-ASCII) must stay as they are.
TEST(JsonString, EscapesAtEveryPositionOfALongText) {
    // The first five entries must be escaped; the last three must come out unchanged. A lone 0xc3
    // is not complete UTF-8, so its row also shows that the writer passes such a byte through
    // without checking it.
    const std::pair<char, std::string> specials[] = {{'"', "\\\""},       {'\\', "\\\\"},    {'\n', "\\n"},
                                                     {'\x1f', "\\u001f"}, {'\0', "\\u0000"}, {'\x7f', "\x7f"},
                                                     {' ', " "},          {'\xc3', "\xc3"}};
    for (const auto& [special, written] : specials) {
        // Nineteen bytes make two eight-byte words and three bytes over, so the special character
        // is tried at each place in a word and also in the shorter remainder.
        for (std::size_t position = 0; position < 19; ++position) {
            std::string text(19, 'a');
            text[position] = special;
            // The special byte replaces one letter, which leaves 18 around it: at position 5 there
            // are 5 before and 13 after. Checking the whole output also catches clean bytes that
            // are lost or written twice around the escape.
            std::string expected = "\"" + std::string(position, 'a') + written + std::string(18 - position, 'a') + "\"";
            std::string out;
            detail::append_json_string(out, text);
            // Going through unsigned char prints 0xc3 as 195; where char is signed, a direct
            // conversion to int would print a negative number.
            EXPECT_EQ(out, expected) << "byte " << int(static_cast<unsigned char>(special)) << " at " << position;
        }
    }
}

}  // namespace
}  // namespace velmora
