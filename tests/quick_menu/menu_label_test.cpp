// Outside text in a tray label: which code points a label refuses, and the
// isolated, cleaned text that stands in a label for a name.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "lib/quick_menu/menu_label.hpp"

namespace {

// The rows stand on both sides of the range edges, so a bound that is off by one fails: 0x1f is
// refused and 0x20 is not, 0x7e passes and 0x7f does not, 0x9f and 0xa0 part the same way, and
// 0x2028 to 0x202e lie between the allowed 0x2027 and 0x202f.
TEST(MenuLabel, RefusesControlsLineSeparatorsAndDirectionControlsOnly) {
    struct Case {
        const char* name;
        char32_t code_point;
        bool refused;
    };
    const Case cases[] = {
        {"NUL", 0x00, true},
        {"the last C0 control", 0x1f, true},
        {"space", 0x20, false},
        {"tilde", 0x7e, false},
        {"DEL", 0x7f, true},
        {"the first C1 control", 0x80, true},
        {"next line", 0x85, true},
        {"the last C1 control", 0x9f, true},
        {"no-break space", 0xa0, false},
        {"Arabic letter mark: a mark, held by the isolate", 0x061c, false},
        {"left-to-right mark", 0x200e, false},
        {"right-to-left mark", 0x200f, false},
        {"hyphenation point", 0x2027, false},
        {"line separator", 0x2028, true},
        {"paragraph separator", 0x2029, true},
        {"left-to-right embedding", 0x202a, true},
        {"right-to-left override", 0x202e, true},
        {"narrow no-break space", 0x202f, false},
        {"invisible plus", 0x2064, false},
        {"left-to-right isolate", 0x2066, true},
        {"first strong isolate", 0x2068, true},
        {"pop directional isolate", 0x2069, true},
        {"inhibit symmetric swapping (deprecated, inert)", 0x206a, false},
        {"Hebrew letter shin", 0x05e9, false},
        {"an astral emoji", 0x1f600, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(quick_menu::refused_in_label(row.code_point), row.refused);
    }
}

TEST(MenuLabel, FindsTheFirstRefusedCodePoint) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<char32_t> refused;
    };
    const Case cases[] = {
        {"empty", "", std::nullopt},
        {"plain", "web-1", std::nullopt},
        {"a right-to-left name", "\u05e9\u05e8\u05ea", std::nullopt},
        {"an override at the end", "web-1\u202e", 0x202e},
        {"the first of two", "a\u2029b\u0085", 0x2029},
        {"next line, two bytes in UTF-8", "a\u0085", 0x85},
        {"a tab", "a\tb", 0x09},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(quick_menu::first_refused_in_label(row.text), row.refused);
    }
}

// A refused code point becomes one space and is not dropped, so "a\nb" turns into "a b" and the
// words stay apart. An ill-formed byte is treated the same way. A U+2069 in the text has to go
// because it would close the surrounding isolate early.
TEST(MenuLabel, CleansAndIsolatesTheText) {
    struct Case {
        const char* name;
        // The ill-formed row splits its literal after \xff, since the "b" would otherwise be read
        // as a further hex digit.
        std::string text;
        std::string inside;  // between U+2068 and U+2069
    };
    const Case cases[] = {
        {"plain", "web-1", "web-1"},
        {"empty", "", ""},
        {"an override at the end", "web-1\u202e", "web-1 "},
        {"an embedding and its pop", "\u202bweb\u202c", " web "},
        {"an isolate of its own", "\u2066web\u2069", " web "},
        {"line and paragraph separators", "a\u2028b\u2029c", "a b c"},
        {"next line and another C1 control", "a\u0085b\u009b", "a b "},
        {"a line break", "a\nb", "a b"},
        {"ill-formed UTF-8",
         "a\xff"
         "b",
         "a b"},
        {"a right-to-left name stays", "\u05e9\u05e8\u05ea", "\u05e9\u05e8\u05ea"},
        {"a right-to-left mark stays", "web\u200f", "web\u200f"},
        {"astral characters stay", "\U0001f600", "\U0001f600"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The pair of isolates is there even around an empty text.
        EXPECT_EQ(quick_menu::menu_label(row.text), "\u2068" + row.inside + "\u2069");
    }
}

}  // namespace
