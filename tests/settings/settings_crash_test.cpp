// A save killed at any moment must leave the file holding one complete state
// that was saved before, never an empty or half-written file.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "crash_state.hpp"
#include "temporary_directory.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using settings_test::read_bytes;
using settings_test::TemporaryDirectory;

TEST(SettingsCrash, AKilledSaveLeavesTheLastCompleteState) {
    TemporaryDirectory directory;
    const auto path = directory.path() / "com.quendal.velmora-clients" / "settings.json";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment_ms(5, 150);

    std::uint64_t last_counter = 0;
    for (int iteration = 0; iteration < 50; ++iteration) {
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        const std::string program = SETTINGS_CRASH_WRITER;
        const std::string file = path.string();
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()), nullptr};
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);

        std::this_thread::sleep_for(std::chrono::milliseconds(moment_ms(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << WEXITSTATUS(status);

        if (!std::filesystem::exists(path)) {
            ASSERT_EQ(last_counter, 0u) << "a saved file disappeared";
            continue;
        }
        const auto state = nlohmann::json::parse(read_bytes(path), nullptr, false);
        ASSERT_TRUE(state.is_object()) << "the file is not a complete JSON object";
        const auto counter = state.at("counter").get<std::uint64_t>();
        ASSERT_EQ(state.at("padding").size(), settings_test::padding_length(counter)) << "a mixture of two states";
        ASSERT_GE(counter, last_counter) << "an older state came back";
        last_counter = counter;
    }
    EXPECT_GT(last_counter, 0u) << "the writer never got to save; the test proved nothing";
}

}  // namespace
