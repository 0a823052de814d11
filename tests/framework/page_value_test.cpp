/*
 * Checks that a JavaScript value can be turned into nlohmann::json directly, with the same result
 * as writing it as JSON text and parsing that. The first test takes both routes for plain data and
 * compares them strictly. The second feeds values that the direct route must decline by returning
 * nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "glib/glib_handle.hpp"
#include "framework/page_value.hpp"

namespace {

using glib::GCharPtr;
using glib::GObjectPtr;

/// Equal values of the same JSON types all the way down (5 and 5u compare equal).
bool same_json(const nlohmann::json& a, const nlohmann::json& b) {
    // The library's == compares numbers across integer and floating types, so the type is checked
    // as well.
    if (a.type() != b.type() || a != b) return false;
    if (a.is_object()) {
        // Equality was established above, so b has each key of a and at() cannot throw.
        for (auto member = a.begin(); member != a.end(); ++member)
            if (!same_json(member.value(), b.at(member.key()))) return false;
    }
    if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same_json(a[i], b[i])) return false;
    }
    return true;
}

class PageValue : public ::testing::Test {
protected:
    // The parentheses make a source that starts with { an object literal; without them it would
    // parse as a block.
    GObjectPtr<JSCValue> evaluate(const std::string& source) {
        return GObjectPtr<JSCValue>::adopt(jsc_context_evaluate(m_context.get(), ("(" + source + ")").c_str(), -1));
    }
    GObjectPtr<JSCContext> m_context = GObjectPtr<JSCContext>::adopt(jsc_context_new());
};

TEST_F(PageValue, ReadsPlainDataAsItsJsonTextWould) {
    const char* sources[] = {
        R"({command: "save_kept_list", args: {apiUrl: "https://h", peers: '[{"id":"a","name":"x"}]'}})",
        R"({texts: ["", "é🚀", "a\u0000b", "\"\\/\n\t", "\u2028"]})",
        R"({numbers: [0, -0, 5, -3, 0.5, 1.5e-7, 1e21, 2 ** 53 + 2, 2 ** 64, -(2 ** 63), -(2 ** 63) - 4096, 1e300]})",
        R"({flags: [true, false, null], nested: {deeper: [[{}], []]}})",
        R"(Object.assign(Object.create(null), {bare: 1}))",
        R"({get computed() { return "by a getter"; }})",
        R"([1, "two", {three: 3}])",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        auto value = evaluate(source);
        ASSERT_TRUE(value);
        // Indent 0 asks for the text on one line; the parser below would accept either form.
        GCharPtr text(jsc_value_to_json(value.get(), 0));
        ASSERT_TRUE(text);
        auto read = framework::json_of_page_value(value.get());
        ASSERT_TRUE(read);
        auto parsed = nlohmann::json::parse(text.get());
        EXPECT_TRUE(same_json(*read, parsed)) << read->dump() << " against " << parsed.dump();
    }
}

TEST_F(PageValue, LeavesToTheTextWhatJsonWouldWriteOtherwise) {
    // JSON text would drop, replace or refuse many of these: {a: undefined} becomes {}, NaN
    // becomes null, and 10n throws. The last source is plain data but nests 70 arrays, which is
    // also declined.
    const char* sources[] = {
        "{a: undefined}",
        "[1, , 3]",
        "{f() {}}",
        "{when: new Date(0)}",
        "{own: {toJSON() { return 1; }}}",
        "{n: NaN}",
        "{n: -Infinity}",
        R"({text: "a\ud800b"})",
        R"({text: "\udc00"})",
        R"({boxed: new String("ab")})",
        "Object.create({inherited: 1})",
        "new (class { constructor() { this.a = 1; } })()",
        "{big: 10n}",
        "{symbol: Symbol('s')}",
        "JSON.parse('['.repeat(70) + ']'.repeat(70))",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        auto value = evaluate(source);
        ASSERT_TRUE(value);
        EXPECT_FALSE(framework::json_of_page_value(value.get()));
    }
}

}  // namespace
