/*
 * Runs jobs on the worker threads of a Runtime and watches them through promises. Covered are
 * overlap between workers, a job that throws, delays and their cancelling, and destruction with a
 * job still waiting. The waits on futures in the test thread end after 5 s, so a job that does not
 * run shows as a failed check.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/invocation.hpp"
#include "framework/core/runtime.hpp"

namespace {

using namespace std::chrono_literals;

TEST(Runtime, RunsTasksOnWorkersConcurrently) {
    framework::Runtime runtime(2);
    // Two tasks that each wait for the other can only finish if they overlap.
    std::promise<void> first_started, second_started;
    auto first = first_started.get_future().share();
    auto second = second_started.get_future().share();
    std::promise<void> done_a, done_b;
    runtime.spawn([&, second] {
        first_started.set_value();
        second.wait();
        done_a.set_value();
    });
    runtime.spawn([&, first] {
        second_started.set_value();
        first.wait();
        done_b.set_value();
    });
    EXPECT_EQ(done_a.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_EQ(done_b.get_future().wait_for(5s), std::future_status::ready);
}

TEST(Runtime, ATaskThatThrowsEndsAloneAndItsReplyRejects) {
    framework::Runtime runtime(1);
    std::promise<framework::Answer> answered;
    framework::Reply reply([&](framework::Answer answer) { answered.set_value(std::move(answer)); });
    // The job owns the Reply and does not answer it. The rejection comes from the Reply's
    // destructor when the job is destroyed after the throw.
    runtime.spawn([reply = std::move(reply)]() mutable { throw std::runtime_error("broken"); });
    auto answer = answered.get_future();
    ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(answer.get());

    // The one worker is still there.
    std::promise<void> ran;
    runtime.spawn([&] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
}

TEST(Runtime, DelayedJobsRunInDueOrderAndCanBeCancelled) {
    framework::Runtime runtime(1);
    std::mutex mutex;
    std::vector<int> order;
    std::promise<void> finished;
    // The lock is for the test thread, which reads the vector below while the worker may still be
    // alive.
    auto record = [&](int value) {
        std::lock_guard lock(mutex);
        order.push_back(value);
    };
    // The jobs are queued with the latest first, so the expected 1, 2, 3 can come only from their
    // due times. This one records before it fulfils the promise, so the 3 is in the vector once
    // the wait ends.
    runtime.spawn_after(150ms, [&] {
        record(3);
        finished.set_value();
    });
    auto cancelled = runtime.spawn_after(50ms, [&] { record(99); });
    runtime.spawn_after(100ms, [&] { record(2); });
    runtime.spawn([&] { record(1); });
    // Had this no effect, 99 would have been due at 50 ms, well before the job at 150 ms that ends
    // the wait, and would appear in the vector.
    cancelled.cancel();
    ASSERT_EQ(finished.get_future().wait_for(5s), std::future_status::ready);
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Runtime, ADelayedJobDoesNotHoldUpWorkDueEarlier) {
    framework::Runtime runtime(1);
    // This delay is longer than the 5 s wait below, so a worker that slept until this job was due
    // would fail the test.
    runtime.spawn_after(10s, [] {});
    std::promise<void> ran;
    runtime.spawn([&] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
}

TEST(Runtime, StopsWithoutRunningQueuedJobs) {
    // Declared outside the block, because the queued job refers to it and the Runtime is destroyed
    // first.
    std::atomic<bool> ran = false;
    {
        framework::Runtime runtime(1);
        runtime.spawn_after(10s, [&] { ran = true; });
    }
    EXPECT_FALSE(ran);
}

}  // namespace
