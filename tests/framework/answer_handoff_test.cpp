/*
 * Checks a store that keeps an answer under a newly made path and gives it out once to whoever
 * asks for that path. hold() returns the path, take() empties the entry, and handoff_reply() wraps
 * the path in a text that stands for the answer.
 */
#include "framework/core/answer_handoff.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace framework {
namespace {

TEST(AnswerHandoff, GivesEachAnswerOnceUnderItsOwnPath) {
    AnswerHandoff handoff;
    const auto first = handoff.hold("[1]");
    const auto second = handoff.hold("[2]");
    EXPECT_TRUE(first.starts_with(AnswerHandoff::path_prefix));
    EXPECT_NE(first, second);
    EXPECT_EQ(handoff.take(second), "[2]");
    EXPECT_EQ(handoff.take(second), std::nullopt);
    EXPECT_EQ(handoff.take(first), "[1]");
    EXPECT_EQ(handoff.take("/answers/"), std::nullopt);
    EXPECT_EQ(handoff.take("/index.html"), std::nullopt);
}

TEST(AnswerHandoff, PathsAreUnguessable) {
    AnswerHandoff handoff;
    std::set<std::string> paths;
    for (int i = 0; i < 100; ++i) {
        const auto path = handoff.hold("x");
        EXPECT_EQ(path.size(), AnswerHandoff::path_prefix.size() + 32) << path;
        paths.insert(path);
        // Taking the answer at once keeps the store from filling up over the 100 rounds.
        handoff.take(path);
    }
    // The set drops duplicates, so 100 entries mean that no path came twice.
    EXPECT_EQ(paths.size(), 100u);
}

TEST(AnswerHandoff, DropsTheOldestPastItsLimit) {
    AnswerHandoff handoff;
    const auto oldest = handoff.hold("old");
    std::string newest;
    // With the first answer this makes max_held + 1, one more than fits, so one has to go.
    for (std::size_t i = 0; i < AnswerHandoff::max_held; ++i) newest = handoff.hold("new");
    EXPECT_EQ(handoff.take(oldest), std::nullopt);
    EXPECT_EQ(handoff.take(newest), "new");
}

TEST(AnswerHandoff, ItsReplyCannotBeReadAsJson) {
    // No JSON value begins with "@", so a reader can tell this reply from an answer by its first
    // character.
    EXPECT_EQ(handoff_reply("/answers/ab"), "@/answers/ab");
}

}  // namespace
}  // namespace framework
