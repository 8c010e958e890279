#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

/** A flag that one thread sets or clears and another waits on, read and written like an
    std::atomic<bool>. Every store wakes the waiters, so a wait ends as soon as the flag has the
    value it waits for instead of looking at it again and again. */
class WaitableFlag
{
public:
    WaitableFlag& operator= (bool value)
    {
        store (value);
        return *this;
    }

    operator bool() const noexcept { return load(); }
    bool load() const noexcept { return flag.load (std::memory_order_acquire); }

    /** Under the waiters' lock, so that no waiter misses it between its look and its sleep. */
    void store (bool value)
    {
        const std::scoped_lock lock (mutex);
        flag.store (value, std::memory_order_release);
        changed.notify_all();
    }

    /** Wakes the waiters without a change, so that they look at their exit flag now. */
    void wakeWaiters()
    {
        const std::scoped_lock lock (mutex);
        changed.notify_all();
    }

    /** Waits until the flag is clear; false when the instance began to shut down first. A stop
        request ends the wait at once, and so does the exit flag when wakeWaiters follows it; each
        single wait is bounded by recheck, after which the exit flag is looked at again. */
    bool waitUntilClear (std::stop_token stop,
                         const std::atomic<bool>& exiting,
                         std::chrono::milliseconds recheck = std::chrono::seconds (1)) const
    {
        std::unique_lock lock (mutex);
        for (;;)
        {
            if (stop.stop_requested() || exiting.load())
                return false;

            if (! flag.load (std::memory_order_acquire))
                return true;

            changed.wait_for (lock, stop, recheck, [&]
                              { return ! flag.load (std::memory_order_acquire) || exiting.load(); });
        }
    }

private:
    std::atomic<bool> flag { false };
    mutable std::mutex mutex;
    mutable std::condition_variable_any changed;
};
