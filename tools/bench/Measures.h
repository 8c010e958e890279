#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

/** What the benchmarks measure the same way: waiting for a condition, CPU share (of the process and
    of each thread), resident memory. */
namespace bench
{
using Clock = std::chrono::steady_clock;

/** Polls the condition until it holds or the limit has passed; true when it held. */
template <typename Condition>
bool waitFor (Condition condition, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (! condition())
    {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    return true;
}

/** CPU time of the whole process per second of wall time over the span, in percent of one core. */
inline double cpuPercentOver (std::chrono::milliseconds span)
{
    const auto cpuSeconds = []
    { return static_cast<double> (std::clock()) / CLOCKS_PER_SEC; };
    const auto cpuStart = cpuSeconds();
    const auto wallStart = Clock::now();
    std::this_thread::sleep_for (span);
    const auto wall = std::chrono::duration<double> (Clock::now() - wallStart).count();
    return 100.0 * (cpuSeconds() - cpuStart) / wall;
}

/** The process's resident memory. */
inline long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::atol (line.c_str() + 6);
    return 0;
}

/** What one thread of this process has used so far. */
struct ThreadUsage
{
    std::string name;
    double cpuSeconds = 0.0; // the scheduler's run time, in nanoseconds' precision
    long wakeUps = 0; // times it slept and was woken (voluntary switches)
};

/** Every thread of this process, by thread id. */
inline std::map<int, ThreadUsage> threadUsage()
{
    std::map<int, ThreadUsage> threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task", error))
    {
        ThreadUsage usage;
        std::getline (std::ifstream (entry.path() / "comm"), usage.name);
        long long runNanoseconds = 0;
        std::ifstream (entry.path() / "schedstat") >> runNanoseconds;
        usage.cpuSeconds = static_cast<double> (runNanoseconds) * 1e-9;
        std::ifstream status (entry.path() / "status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                usage.wakeUps = std::atol (line.c_str() + 24);
        threads[std::stoi (entry.path().filename().string())] = usage;
    }
    return threads;
}

/** Prints the threads that ran between two snapshots taken seconds apart, busiest first. */
inline void printThreadShares (const std::map<int, ThreadUsage>& before, const std::map<int, ThreadUsage>& after, double seconds)
{
    struct Share
    {
        double percent;
        double wakeUpsPerSecond;
        std::string name;
    };
    std::vector<Share> shares;
    for (const auto& [id, now] : after)
    {
        const auto earlier = before.find (id);
        const auto& start = earlier != before.end() ? earlier->second : ThreadUsage {};
        const auto used = now.cpuSeconds - start.cpuSeconds;
        if (used > 0.0)
            shares.push_back ({ 100.0 * used / seconds,
                                static_cast<double> (now.wakeUps - start.wakeUps) / seconds,
                                now.name + " (" + std::to_string (id) + ")" });
    }
    std::sort (shares.begin(), shares.end(), [] (const Share& a, const Share& b)
               { return a.percent > b.percent; });
    for (const auto& share : shares)
        std::printf ("    %-40s %8.3f %% of a core %8.1f wake-ups/s\n", share.name.c_str(), share.percent, share.wakeUpsPerSecond);
}

/** CPU of the whole process over a span, in percent of one core, with what each thread used in the
    same span. */
struct IdleFigure
{
    double percent = 0.0;
    std::map<int, ThreadUsage> before, after;
    double seconds = 5.0;

    static IdleFigure measure (std::chrono::milliseconds span)
    {
        IdleFigure figure;
        figure.seconds = std::chrono::duration<double> (span).count();
        figure.before = threadUsage();
        figure.percent = cpuPercentOver (span);
        figure.after = threadUsage();
        return figure;
    }

    /** What the threads whose names start with the prefix used in the span, in percent of a core. */
    double threadsNamed (const std::string& prefix) const
    {
        double used = 0.0;
        for (const auto& [id, now] : after)
            if (now.name.rfind (prefix, 0) == 0)
                if (const auto earlier = before.find (id); earlier != before.end())
                    used += now.cpuSeconds - earlier->second.cpuSeconds;
        return 100.0 * used / seconds;
    }

    void print (const char* what) const
    {
        std::printf ("%-52s %8.3f %% of a core\n", what, percent);
        printThreadShares (before, after, seconds);
    }

    /** The process without the simulated unit's threads, which ran in the same span. */
    void printWithoutUnit (const char* what, const char* detail = "") const
    {
        const auto unit = threadsNamed ("unit-sim");
        std::printf ("%-52s %8.3f %% of a core (process %.3f %%, the simulated unit's threads %.3f %%%s)\n",
                     what,
                     std::max (0.0, percent - unit),
                     percent,
                     unit,
                     detail);
        printThreadShares (before, after, seconds);
    }
};
}
