// Long domains go through ICU a chunk of labels at a time; the answer must not change.
#include "url/idna.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using url::detail::uts46_to_ascii;

struct ChunkCase {
    const char* name;
    std::string domain;
    bool succeeds;
};

// "\xD7\x90" is U+05D0 (Hebrew alef, right-to-left); "\xE3\x80\x82" is U+3002 (ideographic
// full stop, a label separator); "\xE2\x80\x8D" is U+200D (zero width joiner).
const ChunkCase chunk_cases[] = {
    {"left-to-right labels only", "1a.b.c.d.e.f.g.h", true},
    {"right-to-left label last", "a1.b.c.d.e.f.\xD7\x90", true},
    {"label breaking the Bidi rule far from the right-to-left one", "1a.b.c.d.e.f.g.\xD7\x90", false},
    {"right-to-left label first, breaking label last", "\xD7\x90.b.c.d.e.f.g.1a", false},
    {"digits-first label without right-to-left labels", "1a.b.c.d.e.f.g.h.1b", true},
    {"ideographic full stops",
     "A\xE3\x80\x82"
     "B\xE3\x80\x82"
     "C.d\xE3\x80\x82"
     "E.f.g",
     true},
    {"empty and trailing labels", ".a..b.c...d.", true},
    {"punycode labels",
     "xn--nxasmq6b.xn--fa-hia.B\xC3\xBC"
     "cher.example.com",
     true},
    {"invalid punycode label late", "a.b.c.d.e.f.xn--a.g", false},
    {"joiner without context late",
     "a.b.c.d.e.f.a\xE2\x80\x8D"
     "b",
     false},
    {"sharp s kept", "a.b.c.d.e.Fa\xC3\x9F.g", true},
};

TEST(UrlIdna, ChunkedProcessingMatchesSingleCall) {
    for (const auto& row : chunk_cases) {
        SCOPED_TRACE(row.name);
        const auto whole = uts46_to_ascii(row.domain, 1 << 20);
        EXPECT_EQ(whole.has_value(), row.succeeds);
        for (const std::size_t limit : {1, 3, 8, 16}) {
            SCOPED_TRACE(limit);
            EXPECT_EQ(uts46_to_ascii(row.domain, limit), whole);
        }
    }
}

TEST(UrlIdna, ManyLabelsConvert) {
    std::string domain;
    std::string expected;
    for (int i = 0; i < 30000; ++i) {
        domain += "\xC3\xA9.";
        expected += "xn--9ca.";
    }
    EXPECT_EQ(uts46_to_ascii(domain), expected);
    domain += "1a.\xD7\x90";
    EXPECT_EQ(uts46_to_ascii(domain), std::nullopt);
}

}  // namespace
