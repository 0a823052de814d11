#pragma once
// The shared task runtime: a pool of worker threads that runs command tasks and
// delayed jobs. It knows nothing of GTK; answers reach the main loop through
// whatever the task's reply does.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace framework {

using Task = std::move_only_function<void()>;

/// Cancels a job scheduled with Runtime::spawn_after. Cancelling after the job
/// has started has no effect.
class ScheduledJob {
public:
    ScheduledJob() = default;
    void cancel();
    explicit operator bool() const { return static_cast<bool>(m_cancelled); }

private:
    friend class Runtime;
    explicit ScheduledJob(std::shared_ptr<std::atomic<bool>> flag) : m_cancelled(std::move(flag)) {}
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

class Runtime {
public:
    /// Starts `workers` threads; 0 means one per processor core.
    explicit Runtime(unsigned workers = 0);
    /// Stops the workers after the job each is running; queued jobs are dropped.
    ~Runtime();

    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    /// Runs `task` on a worker as soon as one is free. A task that throws is
    /// ended; the worker and the process go on.
    void spawn(Task task);
    /// Runs `task` on a worker once `delay` has passed, unless cancelled first.
    ScheduledJob spawn_after(std::chrono::milliseconds delay, Task task);

    unsigned worker_count() const { return static_cast<unsigned>(m_workers.size()); }

private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        Clock::time_point due;
        std::uint64_t sequence;  // keeps jobs with the same due time in submission order
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::shared_ptr<Task> task;
        bool operator>(const Job& other) const {
            return due != other.due ? due > other.due : sequence > other.sequence;
        }
    };

    void enqueue(Clock::time_point due, std::shared_ptr<std::atomic<bool>> cancelled, Task task);
    void work();
    static void run(Task& task);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::priority_queue<Job, std::vector<Job>, std::greater<>> m_jobs;
    std::uint64_t m_next_sequence = 0;
    bool m_stopping = false;
    std::vector<std::jthread> m_workers;
};

}  // namespace framework
