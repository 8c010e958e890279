#pragma once

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

/** What the benchmarks measure the same way: waiting for a condition, CPU share, resident memory. */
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
}
