// A save killed at any moment must leave the file holding one complete state
// that was saved before, never an empty or half-written file.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "crash_state.hpp"
#include "support/temporary_directory.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using test_support::read_bytes;
using test_support::TemporaryDirectory;

class CrashingWriter {
public:
    explicit CrashingWriter(const std::filesystem::path& file) {
        const std::string program = SETTINGS_CRASH_WRITER;
        const std::string path = file.string();
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
        if (::posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) m_pid = -1;
    }
    ~CrashingWriter() {
        if (m_pid > 0) kill();
    }
    bool started() const { return m_pid > 0; }
    /// Kills the writer and tells whether it was still running, as it should be.
    bool kill() {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        const bool reaped = ::waitpid(std::exchange(m_pid, -1), &status, 0) > 0;
        return reaped && WIFSIGNALED(status);
    }

private:
    pid_t m_pid = -1;
};

/// The counter of the state in the file; fails the test when the file is not
/// one complete state.
std::uint64_t counter_in(const std::filesystem::path& path) {
    const auto state = nlohmann::json::parse(read_bytes(path), nullptr, false);
    EXPECT_TRUE(state.is_object()) << "the file is not a complete JSON object";
    if (!state.is_object()) return 0;
    const auto counter = state.at("counter").get<std::uint64_t>();
    EXPECT_EQ(state.at("padding").size(), test_support::padding_length(counter)) << "a mixture of two states";
    return counter;
}

TEST(SettingsCrash, AKilledSaveLeavesTheLastCompleteState) {
    TemporaryDirectory directory;
    const auto path = directory.path() / "com.quendal.velmora-clients" / "settings.json";

    // How long a writer takes from its start to its first save sets the window
    // in which the later ones are killed; it differs a lot between a plain and
    // a sanitizer build.
    const auto started = std::chrono::steady_clock::now();
    {
        CrashingWriter writer(path);
        ASSERT_TRUE(writer.started());
        while (!std::filesystem::exists(path)) {
            ASSERT_LT(std::chrono::steady_clock::now() - started, 60s) << "the writer never saved";
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(writer.kill()) << "the writer stopped by itself";
    }
    const auto window =
        std::max<std::chrono::steady_clock::duration>(3 * (std::chrono::steady_clock::now() - started), 30ms);
    const auto first_counter = counter_in(path);
    ASSERT_GT(first_counter, 0u);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> moment(0, window.count());

    std::uint64_t last_counter = first_counter;
    for (int iteration = 0; iteration < 50; ++iteration) {
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        CrashingWriter writer(path);
        ASSERT_TRUE(writer.started());
        std::this_thread::sleep_for(std::chrono::steady_clock::duration(moment(random)));
        ASSERT_TRUE(writer.kill()) << "the writer stopped by itself";

        ASSERT_TRUE(std::filesystem::exists(path)) << "a saved file disappeared";
        const auto counter = counter_in(path);
        if (HasFailure()) return;
        ASSERT_GE(counter, last_counter) << "an older state came back";
        last_counter = counter;
    }
    EXPECT_GT(last_counter, first_counter) << "no writer got to save while the test killed them";
}

}  // namespace
