/*
 * Checks how a message from the page becomes a command name with a JSON object of arguments, and
 * how a name with a colon is split into facility and operation. A message of the wrong shape gives
 * an error text instead of a call.
 */
#include <gtest/gtest.h>

#include "framework/core/call.hpp"

namespace {

TEST(PageCall, ReadsNameAndArguments) {
    auto call = framework::parse_page_call(R"({"command":"fetch_peers","args":{"apiUrl":"u","token":"t"}})");
    ASSERT_TRUE(call) << call.error();
    EXPECT_EQ(call->name, "fetch_peers");
    // nlohmann reads a list of pairs that start with a string as an object, so this is the object
    // with the members apiUrl and token.
    EXPECT_EQ(call->args, nlohmann::json({{"apiUrl", "u"}, {"token", "t"}}));
}

TEST(PageCall, MissingOrNullArgumentsAreAnEmptyObject) {
    for (const char* message : {R"({"command":"x"})", R"({"command":"x","args":null})"}) {
        SCOPED_TRACE(message);
        auto call = framework::parse_page_call(message);
        ASSERT_TRUE(call);
        EXPECT_TRUE(call->args.is_object());
        EXPECT_TRUE(call->args.empty());
    }
}

TEST(PageCall, RejectsMalformedMessages) {
    // The rows go from text that does not parse, through JSON that is no object, to objects whose
    // command is missing or no string, or whose args are neither an object nor null.
    const char* messages[] = {
        "",
        "not json",
        "[]",
        "\"fetch_peers\"",
        "{}",
        R"({"command":5})",
        R"({"command":"x","args":[1]})",
        R"({"command":"x","args":"apiUrl"})",
    };
    for (const char* message : messages) {
        SCOPED_TRACE(message);
        auto call = framework::parse_page_call(message);
        ASSERT_FALSE(call);
        EXPECT_TRUE(call.error().starts_with("malformed call"));
    }
}

TEST(FacilityOperation, SplitsAtTheFirstColonOnly) {
    auto store = framework::facility_operation("store:get");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->facility, "store");
    EXPECT_EQ(store->operation, "get");
    auto odd = framework::facility_operation("a:b:c");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->facility, "a");
    EXPECT_EQ(odd->operation, "b:c");
    EXPECT_FALSE(framework::facility_operation("fetch_peers"));
}

}  // namespace
