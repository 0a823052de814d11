// export_to_file through the command table: the name checked before any
// dialog, the dialog's answer taken as the file, the text written there.
#include <future>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "lib/commands/commands.hpp"
#include "support/temporary_directory.hpp"
#include "velmora/api/http_engine.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::read_bytes;
using test_support::TemporaryDirectory;

// Each test gets a fresh fixture, so `services.choose_save_path` stays unassigned until a test
// calls `answer_dialog_with`. Members initialise in declaration order: `http` and both workers
// must stay above `services`, which is built from them.
struct ExportToFile : ::testing::Test {
    TemporaryDirectory home;
    velmora::HttpEngine http;
    framework::Runtime keyring_worker{1};
    framework::Runtime notification_worker{1};
    shell::CommandServices services{.http = http,
                                    .keyring_worker = keyring_worker,
                                    .notification_worker = notification_worker,
                                    .environment = [this](std::string_view name) -> std::optional<std::string> {
                                        // Only HOME resolves, to the temporary directory; other
                                        // variables read as unset, so the real environment can't
                                        // affect a result.
                                        if (name == "HOME") return home.path().string();
                                        return std::nullopt;
                                    }};
    framework::Runtime runtime{2};
    /// What the stand-in dialog was offered; empty while none was shown.
    std::optional<file_export::SaveOffer> offered;

    /// The stand-in dialog answers `choice`.
    void answer_dialog_with(shell::SaveChoice choice) {
        // Records the offer before calling `chosen`, so a test that has its answer can already
        // inspect `offered`. The choice is delivered inside the call, with no waiting.
        services.choose_save_path = [this, choice](file_export::SaveOffer offer, auto chosen) {
            offered = std::move(offer);
            chosen(choice);
        };
    }

    framework::Answer call(nlohmann::json args) {
        // Shared with the reply, so the promise outlives this function if the answer comes after
        // the timeout below. A second reply would make `set_value` throw.
        auto answered = std::make_shared<std::promise<framework::Answer>>();
        framework::Invocation invocation{
            "export_to_file", std::move(args),
            framework::Reply([answered](framework::Answer answer) { answered->set_value(std::move(answer)); })};
        EXPECT_TRUE(shell::dispatch_command(shell::command_table(), services, runtime, invocation));
        auto future = answered->get_future();
        // A lost reply becomes an error answer after ten seconds instead of hanging the test run.
        if (future.wait_for(10s) != std::future_status::ready) return std::unexpected("no answer");
        return future.get();
    }
};

TEST_F(ExportToFile, WritesTheTextToTheChosenFileAndAnswersItsPath) {
    const auto file = home.path() / "Home-2027-01-04.csv";
    answer_dialog_with(std::optional(file));
    auto answer = call({{"suggestedName", "Home-2027-01-04.csv"}, {"text", "id,name\r\np1,web-1\r\n"}});
    ASSERT_TRUE(answer) << answer.error();
    // The answer is JSON text, so the expected path is dumped too, with its quotes and escapes.
    EXPECT_EQ(*answer, nlohmann::json(file.string()).dump());
    EXPECT_EQ(read_bytes(file), "id,name\r\np1,web-1\r\n");
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->name, "Home-2027-01-04.csv");
    EXPECT_EQ(offered->folder, std::nullopt);
}

TEST_F(ExportToFile, OffersSshConfigUnderTheHomesSshFolder) {
    // An empty optional path stands for a cancelled dialog.
    answer_dialog_with(std::optional<std::filesystem::path>());
    EXPECT_EQ(call({{"suggestedName", "~/.ssh/velmora-Home.conf"}, {"text", "Host web-1\n"}}), "null");
    ASSERT_TRUE(offered);
    // The suggested `~/.ssh/velmora-Home.conf` is split: the folder resolves against HOME, and the
    // name keeps only its last part.
    EXPECT_EQ(offered->folder, home.path() / ".ssh");
    EXPECT_EQ(offered->name, "velmora-Home.conf");
}

TEST_F(ExportToFile, ACancelledDialogWritesNothingAndAnswersNull) {
    answer_dialog_with(std::optional<std::filesystem::path>());
    EXPECT_EQ(call({{"suggestedName", "Home.csv"}, {"text", "x"}}), "null");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()), {}), 0);
}

TEST_F(ExportToFile, RejectsWithTheReasonAndShowsNoDialogForABadName) {
    // The dialog would accept, so a rejection has to come from the name check.
    answer_dialog_with(std::optional(home.path() / "x"));
    for (const char* name : {"../.bashrc", "~/.ssh/config", ".hidden", ""}) {
        SCOPED_TRACE(name);
        auto answer = call({{"suggestedName", name}, {"text", "x"}});
        ASSERT_FALSE(answer);
        // `offered` is not reset between names; it stays empty only if none of them reached the
        // dialog.
        EXPECT_FALSE(offered);
    }
}

TEST_F(ExportToFile, RejectsWhereNoDialogCanBeShownOrTheFileCannotBeWritten) {
    // Must run before `answer_dialog_with`, while no dialog is set.
    EXPECT_EQ(call({{"suggestedName", "Home.csv"}, {"text", "x"}}), std::unexpected("Saving files is not available"));
    // The suggested name is acceptable here; it is the path chosen in the dialog that gets
    // refused.
    answer_dialog_with(std::optional(home.path() / ".ssh" / "config"));
    auto answer = call({{"suggestedName", "velmora-Home.conf"}, {"text", "Host evil\n"}});
    ASSERT_FALSE(answer);
    // The error shows the path with the home directory shortened to `~`.
    EXPECT_NE(answer.error().find("~/.ssh/config"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home.path() / ".ssh" / "config"));
}

}  // namespace
