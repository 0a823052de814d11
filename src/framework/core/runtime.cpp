#include "framework/core/runtime.hpp"

#include <atomic>
#include <cstdio>
#include <exception>

namespace framework {

void ScheduledJob::cancel() {
    if (m_cancelled) m_cancelled->store(true);
}

Runtime::Runtime(unsigned workers) {
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    m_workers.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) m_workers.emplace_back([this] { work(); });
}

Runtime::~Runtime() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_workers.clear();  // joins
}

void Runtime::spawn(Task task) {
    enqueue(Clock::now(), nullptr, std::move(task));
}

ScheduledJob Runtime::spawn_after(std::chrono::milliseconds delay, Task task) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    enqueue(Clock::now() + delay, cancelled, std::move(task));
    return ScheduledJob(std::move(cancelled));
}

void Runtime::enqueue(Clock::time_point due, std::shared_ptr<std::atomic<bool>> cancelled, Task task) {
    {
        std::lock_guard lock(m_mutex);
        // priority_queue only hands out const references, so the task lives behind a pointer.
        m_jobs.push(Job{due, m_next_sequence++, std::move(cancelled), std::make_shared<Task>(std::move(task))});
    }
    m_wake.notify_one();
}

void Runtime::run(Task& task) {
    // A task that throws ends itself, not the worker or the process: whatever
    // it owned is released, and a reply among it rejects as it is dropped.
    try {
        task();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "a task failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "a task failed\n");
    }
}

void Runtime::work() {
    std::unique_lock lock(m_mutex);
    while (true) {
        if (m_stopping) return;
        if (m_jobs.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto due = m_jobs.top().due;
        if (Clock::now() < due) {
            m_wake.wait_until(lock, due);
            continue;
        }
        Job job = m_jobs.top();
        m_jobs.pop();
        // Another worker may be sleeping until a later job; let it re-check the queue.
        if (!m_jobs.empty()) m_wake.notify_one();
        lock.unlock();
        if (!job.cancelled || !job.cancelled->load()) run(*job.task);
        lock.lock();
    }
}

}  // namespace framework
