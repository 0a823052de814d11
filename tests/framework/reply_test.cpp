/*
 * Checks that a Reply passes one answer to the function it was built with: the first one given, or
 * a rejection from its destructor if none was. Moving a Reply moves that duty along with it.
 */
#include <optional>

#include <gtest/gtest.h>

#include "framework/core/invocation.hpp"

namespace {

TEST(Reply, DeliversExactlyOneAnswer) {
    int answers = 0;
    std::optional<framework::Answer> last;
    {
        framework::Reply reply([&](framework::Answer answer) {
            ++answers;
            last = std::move(answer);
        });
        reply.resolve("[1]");
        reply.reject("too late");
    }
    // Counted after the block, so that an extra answer from the destructor would show as well.
    EXPECT_EQ(answers, 1);
    // The outer optional says that an answer came, the inner value that it was no rejection.
    ASSERT_TRUE(last && last->has_value());
    EXPECT_EQ(**last, "[1]");
}

TEST(Reply, ADroppedReplyRejectsSoNoCallHangs) {
    std::optional<framework::Answer> last;
    {
        framework::Reply reply([&](framework::Answer answer) { last = std::move(answer); });
    }
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->has_value());
}

TEST(Reply, MovingHandsOverTheChannel) {
    int answers = 0;
    framework::Reply first([&](framework::Answer) { ++answers; });
    framework::Reply second = std::move(first);
    second.resolve("null");
    first.resolve("null");  // moved-from: nothing to send
    EXPECT_EQ(answers, 1);
}

}  // namespace
