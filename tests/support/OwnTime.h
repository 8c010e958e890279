#pragma once

#include <chrono>
#include <fstream>

namespace lumora::test
{
/** Times what the calling thread does, less the time it stood ready to run while the machine's
    processors ran others: what the code's own work and waits took, whatever the load beside it.
    Time spent blocked (a wait, a sleep, a join) counts in full. Where the system does not tell
    how long a thread waited for a processor (Linux does), this is the time that passed. */
class OwnTime
{
public:
    using Clock = std::chrono::steady_clock;

    OwnTime()
        : started (Clock::now()), queuedAtStart (queuedSoFar())
    {
    }

    /** Read in this order, a wait for a processor while reading is counted, never taken off. */
    Clock::duration elapsed() const
    {
        const auto queued = queuedSoFar() - queuedAtStart;
        return Clock::now() - started - queued;
    }

    /** How long the job took on the calling thread, as elapsed() counts. */
    template <typename Job>
    static Clock::duration of (Job&& job)
    {
        const OwnTime time;
        job();
        return time.elapsed();
    }

private:
    static std::chrono::nanoseconds queuedSoFar()
    {
#if defined(__linux__)
        // The scheduler's figures of this thread: time on a processor, time waiting for one, slices.
        std::ifstream figures ("/proc/thread-self/schedstat");
        long long running = 0, waiting = 0;
        if (figures >> running >> waiting)
            return std::chrono::nanoseconds (waiting);
#endif
        return {};
    }

    const Clock::time_point started;
    const std::chrono::nanoseconds queuedAtStart;
};
}
