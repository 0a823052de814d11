// Answers as changes to an earlier answer: what they name, and that the list
// rebuilt from them is the list written.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "velmora/api/sent_peer_lists.hpp"

namespace velmora {
namespace {

using Records = std::vector<std::string>;

WrittenPeerList written(const Records& records) {
    WrittenPeerList list;
    list.text = "[";
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i != 0) list.text += ',';
        const std::size_t value = list.text.size() + records[i].find(R"("last_seen":)") + 12;
        list.text += records[i];
        list.last_seen_values.emplace_back(value, list.text.find(',', value));
        list.record_ends.push_back(list.text.size());
    }
    list.text += ']';
    return list;
}

/// A record as the writer writes one, in the order nlohmann::json writes its keys.
std::string record(std::string_view id, int version = 0, std::string_view last_seen = R"("t0")") {
    return R"({"id":")" + std::string(id) + R"(","last_seen":)" + std::string(last_seen) + R"(,"v":)" +
           std::to_string(version) + "}";
}

/// The records an answer stands for, read as the page reads it over the records of its base.
Records rebuilt(const nlohmann::json& answer, const Records& base) {
    Records records;
    for (const auto& item : answer.at("peers")) {
        if (item.is_array() && item[1].is_object()) {
            auto seen_again = nlohmann::json::parse(base.at(item[0].get<std::size_t>()));
            seen_again["last_seen"] = item[1].at("last_seen");
            records.push_back(seen_again.dump());
        } else if (item.is_array()) {
            for (std::size_t k = 0; k < item[1].get<std::size_t>(); ++k)
                records.push_back(base.at(item[0].get<std::size_t>() + k));
        } else {
            records.push_back(item.dump());
        }
    }
    return records;
}

/// The first answer, taken up by the page as it would be, and the answer after it.
nlohmann::json second_answer(SentPeerLists& sent, const Records& first, const Records& second) {
    const auto before = nlohmann::json::parse(sent.answer(written(first), ""));
    return nlohmann::json::parse(sent.answer(written(second), before.at("answer").get<std::string>()));
}

TEST(SentPeerLists, AFirstAnswerCarriesEveryRecord) {
    SentPeerLists sent;
    const Records records{record("a"), record("b")};
    const auto first = nlohmann::json::parse(sent.answer(written(records), ""));
    EXPECT_TRUE(first.at("base").is_null());
    EXPECT_EQ(first.at("peers"), nlohmann::json::parse(written(records).text));
    // An answer it does not know is as none.
    const auto second = nlohmann::json::parse(sent.answer(written(records), "no such answer"));
    EXPECT_TRUE(second.at("base").is_null());
    EXPECT_NE(first.at("answer"), second.at("answer"));
}

TEST(SentPeerLists, NamesRunsOfUnchangedRecordsAndSendsTheRest) {
    const std::string a = record("a"), b = record("b"), c = record("c"), d = record("d");
    const std::string a_later = record("a", 0, R"("t1")"), b_later = record("b", 0, R"("t1")");
    const struct {
        const char* name;
        Records first, second;
        std::string peers;
    } cases[] = {
        {"unchanged", {a, b, c}, {a, b, c}, "[[0,3]]"},
        {"one changed", {a, b, c}, {a, record("b", 1), c}, R"([[0,1],{"id":"b","last_seen":"t0","v":1},[2,1]])"},
        {"one gone", {a, b, c}, {a, c}, "[[0,1],[2,1]]"},
        {"one added", {a, b, c}, {a, b, c, d}, R"([[0,3],{"id":"d","last_seen":"t0","v":0}])"},
        {"moved", {a, b, c}, {c, a, b}, "[[2,1],[0,2]]"},
        {"all new", {a}, {b}, R"([{"id":"b","last_seen":"t0","v":0}])"},
        {"now empty", {a, b}, {}, "[]"},
        {"was empty", {}, {a}, R"([{"id":"a","last_seen":"t0","v":0}])"},
        // Each earlier record stands for one record at most.
        {"a record listed once more", {a, a}, {a, a, a}, R"([[0,2],{"id":"a","last_seen":"t0","v":0}])"},
        // A record seen again is named with its new time, and breaks the run.
        {"seen again", {a, b, c}, {a, b_later, c}, R"([[0,1],[1,{"last_seen":"t1"}],[2,1]])"},
        {"no longer seen", {a, b}, {a, record("b", 0, "null")}, R"([[0,1],[1,{"last_seen":null}]])"},
        {"seen again and changed",
         {a, b},
         {a, record("b", 1, R"("t1")")},
         R"([[0,1],{"id":"b","last_seen":"t1","v":1}])"},
        // Of two equal records, the one with the same time is taken first.
        {"equal records, times swapped", {a, a_later}, {a_later, a}, "[[1,1],[0,1]]"},
        {"equal records, one seen again", {a, a}, {a_later, a}, R"([[0,{"last_seen":"t1"}],[1,1]])"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        SentPeerLists sent;
        const auto answer = second_answer(sent, row.first, row.second);
        EXPECT_FALSE(answer.at("base").is_null());
        EXPECT_EQ(answer.at("peers").dump(), row.peers);
        EXPECT_EQ(rebuilt(answer, row.first), row.second);
    }
}

TEST(SentPeerLists, RebuildsRandomEdits) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Records first;
        const auto time = [&] { return "\"t" + std::to_string(random() % 3) + "\""; };
        for (int i = 0; i < 30; ++i) first.push_back(record(std::to_string(random() % 12), random() % 2, time()));
        Records second;
        for (const std::string& kept : first) {
            switch (random() % 7) {
            case 0: break;  // gone
            case 1: second.push_back(record("new", random() % 3)); break;
            case 2: {
                auto seen_again = nlohmann::json::parse(kept);
                seen_again["last_seen"] = random() % 4 == 0 ? nlohmann::json() : nlohmann::json::parse(time());
                second.push_back(seen_again.dump());
                break;
            }
            case 3: second.insert(second.begin() + random() % (second.size() + 1), kept); break;
            default: second.push_back(kept);
            }
        }
        SentPeerLists sent;
        EXPECT_EQ(rebuilt(second_answer(sent, first, second), first), second);
    }
}

TEST(SentPeerLists, HandsTheTextOutOnceAndThenForgetsTheBase) {
    SentPeerLists sent;
    const Records records{record("a")};
    const auto first = nlohmann::json::parse(sent.answer(written(records), ""));
    const std::string first_id = first.at("answer");
    const auto second = nlohmann::json::parse(sent.answer(written(records), first_id));
    const std::string second_id = second.at("answer");
    ASSERT_EQ(second.at("base"), first_id);

    EXPECT_EQ(sent.take_text(second_id), written(records).text);
    EXPECT_EQ(sent.take_text(second_id), std::nullopt);
    // The page holds the second list now: the first is no base any more.
    EXPECT_TRUE(nlohmann::json::parse(sent.answer(written(records), first_id)).at("base").is_null());
    EXPECT_EQ(nlohmann::json::parse(sent.answer(written(records), second_id)).at("base"), second_id);
    EXPECT_EQ(sent.take_text("no such answer"), std::nullopt);
}

TEST(SentPeerLists, KeepsOnlyTheNewestAnswersAndTexts) {
    SentPeerLists sent(/*capacity=*/3, /*texts_held=*/2);
    const Records records{record("a")};
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(nlohmann::json::parse(sent.answer(written(records), "")).at("answer").get<std::string>());
    // Answers 1 and 2 lost their texts, answer 0 is forgotten.
    EXPECT_EQ(sent.take_text(ids[1]), std::nullopt);
    EXPECT_TRUE(sent.take_text(ids[2]).has_value());
    EXPECT_TRUE(nlohmann::json::parse(sent.answer(written(records), ids[0])).at("base").is_null());
    EXPECT_EQ(nlohmann::json::parse(sent.answer(written(records), ids[3])).at("base"), ids[3]);
}

}  // namespace
}  // namespace velmora
