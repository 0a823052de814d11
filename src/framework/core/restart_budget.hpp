#pragma once
// How often something may be restarted by itself: at most `limit` restarts in
// any `window` of time. Beyond that a person decides (a crash loop would
// otherwise spin forever).

#include <chrono>
#include <cstddef>
#include <deque>

namespace framework {

class RestartBudget {
public:
    using Clock = std::chrono::steady_clock;

    RestartBudget(std::size_t limit, Clock::duration window) : m_limit(limit), m_window(window) {}

    /// Counts a restart at `now` and returns true, or returns false (and
    /// counts nothing) when `limit` restarts fell within the last `window`.
    bool try_spend(Clock::time_point now = Clock::now()) {
        while (!m_spent.empty() && now - m_spent.front() >= m_window) m_spent.pop_front();
        if (m_spent.size() >= m_limit) return false;
        m_spent.push_back(now);
        return true;
    }

    /// Forgets every restart counted so far (a person restarted it).
    void reset() { m_spent.clear(); }

private:
    std::size_t m_limit;
    Clock::duration m_window;
    std::deque<Clock::time_point> m_spent;
};

}  // namespace framework
