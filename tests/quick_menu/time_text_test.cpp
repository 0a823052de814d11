// The check of a time of day that the page's locale formatter wrote, before
// the tray shows it.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "lib/quick_menu/time_text.hpp"

namespace {

// The limit counts characters, not bytes: 23 digits and a narrow no-break space take 26 bytes and
// pass, and so do 24 Korean syllables in 72 bytes, while 25 digits do not. No-break spaces are
// allowed because locales write them, but tabs, line breaks and invisible direction marks are not.
TEST(TimeText, PassesWhatLocalesWriteAndRefusesWhatWouldBreakOrReorderTheLine) {
    const struct {
        const char* name;
        std::string text;
        // A code point is named in upper-case hexadecimal with at least four digits, so a newline
        // reads "U+000A". Bytes that are no valid UTF-8 have no code point to name and get a
        // message of their own; ED A0 80, which would decode to the surrogate U+D800, is among
        // them.
        const char* fault;  // part of it; none: passes
    } cases[] = {
        {"English with a narrow no-break space", "8:56\u202fPM", nullptr},
        {"English with a no-break space", "8:56\u00a0PM", nullptr},
        {"Korean", "오후 8:56", nullptr},
        {"Finnish", "20.56", nullptr},
        {"the 24-hour clock", "20:56", nullptr},
        {"Arabic digits", "٨:٥٦ م", nullptr},
        {"24 characters", std::string(23, '1') + "\u202f", nullptr},
        {"25 characters", std::string(25, '1'), "is longer than 24 characters"},
        {"24 characters of three bytes each", "오후오후오후오후오후오후오후오후오후오후오후오후", nullptr},
        {"empty", "", "is empty"},
        {"a left-to-right mark", "\u200e8:56", "has U+200E"},
        {"a right-to-left override", "8:56\u202ePM", "has U+202E"},
        {"a first strong isolate", "\u20688:56", "has U+2068"},
        {"a pop directional isolate", "8:56\u2069", "has U+2069"},
        {"a left-to-right isolate", "\u20668:56", "has U+2066"},
        {"an Arabic letter mark", "\u061c8:56", "has U+061C"},
        {"a zero-width space", "8:\u200b56", "has U+200B"},
        {"a byte order mark", "\ufeff8:56", "has U+FEFF"},
        {"a newline", "10:42\n<b>x</b>", "has U+000A"},
        {"a tab", "8:56\tPM", "has U+0009"},
        {"a C1 control", "8:56\u0085", "has U+0085"},
        {"a line separator", "8:56\u2028PM", "has U+2028"},
        {"a private-use code point", "8:56\ue000", "has U+E000"},
        {"a lone continuation byte", "8:56\x80", "is not valid UTF-8"},
        {"an encoded surrogate", "8:56\xed\xa0\x80", "is not valid UTF-8"},
        {"a cut sequence", "8:56\xec\x98", "is not valid UTF-8"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto fault = quick_menu::time_text_fault(row.text);
        if (!row.fault) {
            // The streamed `*fault` is evaluated only when the comparison fails, and then there is
            // a fault to read.
            EXPECT_EQ(fault, std::nullopt) << *fault;
        } else {
            ASSERT_TRUE(fault.has_value());
            EXPECT_NE(fault->find(row.fault), std::string::npos) << *fault;
        }
    }
}

}  // namespace
