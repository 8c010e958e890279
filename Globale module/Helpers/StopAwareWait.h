#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

/** How a polling wait ended. */
enum class WaitResult
{
    met, // the condition held
    timedOut, // the deadline passed first
    stopped // the instance is shutting down
};

/** Tests a condition every period until it holds, the deadline passes, stop is requested or the
    exit flag is raised, whichever comes first. A stop request wakes the sleep at once; the exit
    flag is seen at the next poll. */
template <typename Condition>
WaitResult pollUntil (std::stop_token stop,
                      const std::atomic<bool>& exiting,
                      std::chrono::milliseconds period,
                      std::chrono::steady_clock::time_point deadline,
                      Condition&& condition)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock (mutex);

    for (;;)
    {
        if (stop.stop_requested() || exiting.load())
            return WaitResult::stopped;

        if (condition())
            return WaitResult::met;

        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return WaitResult::timedOut;

        const auto slice = std::min<std::chrono::steady_clock::duration> (period, deadline - now);
        wake.wait_for (lock, stop, slice, []
                       { return false; });
    }
}

/** The same without a deadline: it ends only when the condition holds or the instance shuts down. */
template <typename Condition>
bool pollUntil (std::stop_token stop, const std::atomic<bool>& exiting, std::chrono::milliseconds period, Condition&& condition)
{
    return pollUntil (stop, exiting, period, std::chrono::steady_clock::time_point::max(), condition) == WaitResult::met;
}

/** Sleeps for a while; false when the instance began to shut down meanwhile. */
inline bool sleepUnlessStopped (std::stop_token stop, const std::atomic<bool>& exiting, std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    return pollUntil (stop, exiting, duration, deadline, []
                      { return false; })
           == WaitResult::timedOut;
}
