// White space, lossy UTF-8 decoding, excerpts and the base URL.

#include <gtest/gtest.h>

#include "velmora/api/base_url.hpp"
#include "velmora/text/unicode_text.hpp"

namespace velmora {
namespace {

TEST(NormalizeBaseUrl, TrimsUnicodeWhiteSpaceThenTrailingSlashes) {
    struct Case {
        const char* name;
        const char* input;
        const char* expected;
    } const cases[] = {
        {"spaces and three slashes", "  https://velmora.example.com///  ", "https://velmora.example.com"},
        {"Unicode white space", "\u3000\u00a0https://x.example\u2003\n", "https://x.example"},
        {"slash inside trailing white space", "https://x.example/ \t", "https://x.example"},
        {"white space before a slash stays", "https://x.example /", "https://x.example "},
        {"path ending in /api is kept", "https://x.example/api/", "https://x.example/api"},
        {"case and scheme untouched", "HTTP://X.Example/Path", "HTTP://X.Example/Path"},
        {"no scheme added", "x.example", "x.example"},
        {"zero-width space is not white space", "\u200bx\u200b", "\u200bx\u200b"},
        {"only slashes", " /// ", ""},
        {"empty", "", ""},
        {"invalid UTF-8 is not white space", "\xff x \xff", "\xff x \xff"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(normalize_base_url(row.input), row.expected);
    }
}

// Bytes that begin a possible character share one replacement: E2 82 lacks only its third byte and
// gives one. Where the second byte already rules the sequence out, as in ED A0 80 or F0 80 80 80,
// each byte gets its own.
TEST(DecodeUtf8Lossy, ReplacesEachMaximalIllFormedSubsequence) {
    struct Case {
        const char* name;
        // A std::string rather than a plain pointer, because the NUL row needs its length of 3; a
        // pointer would end the text at "a".
        std::string input;
        std::string expected;
    } const cases[] = {
        {"valid text unchanged", "gr\u00fc\u00df \U0001F600", "gr\u00fc\u00df \U0001F600"},
        {"byte order mark kept", "\xEF\xBB\xBF[]", "\xEF\xBB\xBF[]"},
        {"stray byte",
         "a\xFF"
         "b",
         "a\uFFFD"
         "b"},
        {"truncated sequence is one replacement", "a\xE2\x82", "a\uFFFD"},
        {"truncated sequence before ASCII", "\xE2\x82z", "\uFFFDz"},
        {"overlong lead", "\xC0\xAF", "\uFFFD\uFFFD"},
        {"overlong four bytes", "\xF0\x80\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decode_utf8_lossy(row.input), row.expected);
    }
}

TEST(Excerpt, CutsBetweenCharactersAndMarksTheCut) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;  // at most 8 bytes kept
    } const cases[] = {
        {"empty", "", ""},
        {"exactly the limit", "abcdefgh", "abcdefgh"},
        {"one byte over", "abcdefghi", "abcdefgh\u2026"},
        {"two-byte character across the limit", "abcdefg\u00e9", "abcdefg\u2026"},
        {"three-byte character across the limit", "abcdef\u20ac", "abcdef\u2026"},
        {"four-byte character across the limit", "abcde\U0001F600", "abcde\u2026"},
        {"four-byte character ending at the limit", "abcd\U0001F600", "abcd\U0001F600"},
        {"character ending at the limit, more after", "abcd\U0001F600z", "abcd\U0001F600\u2026"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(excerpt(row.text, 8), row.expected);
    }
}

TEST(IsBlank, FollowsTheWhiteSpaceProperty) {
    // Empty text counts as blank, as there is no character in it that is not white space.
    EXPECT_TRUE(is_blank(""));
    EXPECT_TRUE(is_blank(" \t\n\v\f\r\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000"));
    EXPECT_FALSE(is_blank("\u200b"));  // zero-width space
    EXPECT_FALSE(is_blank("\u180e"));  // Mongolian vowel separator, no longer white space
    // One other character is enough, even with white space on both sides.
    EXPECT_FALSE(is_blank(" x "));
    EXPECT_FALSE(is_blank("\xC2"));  // truncated U+00A0
}

}  // namespace
}  // namespace velmora
