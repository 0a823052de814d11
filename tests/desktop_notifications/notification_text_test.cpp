// What reaches the notification service of the page's texts, whatever the page sends.

#include "desktop_notifications/notification_text.hpp"

#include <string>

#include <glib.h>
#include <gtest/gtest.h>

namespace {

using namespace std::string_view_literals;
using desktop_notifications::body_max_bytes;
using desktop_notifications::body_text;
using desktop_notifications::summary_max_characters;
using desktop_notifications::summary_text;

// The count is in copies, not bytes: repeat("é", 300) is 300 characters but 600 bytes. The cases
// rely on this to tell a bound in characters from one in bytes.
std::string repeat(std::string_view text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += text;
    return out;
}

struct SummaryCase {
    const char* name;
    std::string given;
    std::string sent;
};

TEST(SummaryText, OneLinePlainAndBounded) {
    // The rows with a NUL build their string from an sv literal, whose length is known, so the
    // text after the NUL is part of the test. A U+0085 takes two bytes in UTF-8 and yet gives one
    // space, and each of the two stray bytes in "web\xff\xc3" gives its own U+FFFD.
    const SummaryCase cases[] = {
        {"a plain summary", "web-1 disconnected", "web-1 disconnected"},
        // Line breaks of every kind and the other controls become spaces.
        {"LF and CR LF", "web\n1\r\nx", "web 1  x"},
        {"NEXT LINE, LINE and PARAGRAPH SEPARATOR", "a\u0085b\u2028c\u2029d", "a b c d"},
        {"tab, NUL, DEL and a C1 control", std::string("a\tb\0c\177d\u009b"sv), "a b c d "},
        // The summary is plain text to every service: never escaped.
        {"markup as it is", "<b>web</b> & <a href=\"x\">", "<b>web</b> & <a href=\"x\">"},
        {"bytes that are no UTF-8", "web\xff\xc3", "web\uFFFD\uFFFD"},
        // Bounded in characters, "…" among them.
        {"256 characters", repeat("x", 256), repeat("x", 256)},
        {"257 characters", repeat("x", 257), repeat("x", 255) + "…"},
        {"120,000 characters", repeat("x", 120'000), repeat("x", 255) + "…"},
        {"two-byte characters count once", repeat("é", 300), repeat("é", 255) + "…"},
        {"astral characters count once", repeat("😀", 257), repeat("😀", 255) + "…"},
        {"the empty summary", "", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(summary_text(row.given), row.sent);
    }
    // The rows spell out 255, 256 and 257 by hand. A changed limit stops the build here, so that
    // they are changed with it.
    static_assert(summary_max_characters == 256);
}

struct BodyCase {
    const char* name;
    std::string given;
    bool markup;
    std::string sent;
};

TEST(BodyText, EscapedForMarkupServicesAndBounded) {
    const std::string link = R"(<a href="https://evil.example/login">web-1</a> connected)";
    // The ellipsis takes 3 of the 4096 bytes, which leaves 4093 for whole characters or entities.
    // At 2 bytes each, 2046 "é" fit (4092 bytes); at 5 bytes each, 818 "&amp;" fit (4090). 1024
    // "&lt;" are exactly 4096 bytes and need no cut, while 1025 would be 4100, so 1023 of them and
    // the ellipsis remain.
    const BodyCase cases[] = {
        {"markup, to a service that reads it", link, true,
         "&lt;a href=&quot;https://evil.example/login&quot;&gt;web-1&lt;/a&gt; connected"},
        {"markup, to a service that shows text", link, false, link},
        {"an image and an entity", R"(<img src="file:///etc/passwd"/> &amp;)", true,
         "&lt;img src=&quot;file:///etc/passwd&quot;/&gt; &amp;amp;"},
        {"line feeds and tabs stay", "a\nb\tc", true, "a\nb\tc"},
        {"other controls become spaces", std::string("a\rb\0c\177d\u0085"sv), true, "a b c d "},
        // Bounded in bytes, "…" among them, cut between characters.
        {"4096 bytes", repeat("x", 4096), false, repeat("x", 4096)},
        {"4097 bytes", repeat("x", 4097), false, repeat("x", 4093) + "…"},
        {"a two-byte character on the edge", repeat("é", 3000), false, repeat("é", 2046) + "…"},
        {"escaping that outgrows the bound: no entity cut in two", repeat("&", 2000), true, repeat("&amp;", 818) + "…"},
        {"escaping that just fits", repeat("<", 1024), true, repeat("&lt;", 1024)},
        {"one more escaped character", repeat("<", 1025), true, repeat("&lt;", 1023) + "…"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string sent = body_text(row.given, row.markup);
        EXPECT_EQ(sent, row.sent);
        EXPECT_LE(sent.size(), body_max_bytes);
        // The length is passed, so a NUL left inside the text fails here as well as a character
        // cut in half.
        EXPECT_TRUE(g_utf8_validate(sent.data(), static_cast<gssize>(sent.size()), nullptr));
    }
}

}  // namespace
