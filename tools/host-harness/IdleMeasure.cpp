#include "IdleMeasure.h"

#include "PluginChecks.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace lumora::harness
{
namespace
{
    struct ThreadTimes
    {
        std::string name;
        long long ticks = 0; // user and system time, in clock ticks
    };

    /** The threads of this process with their CPU time so far. */
    std::map<int, ThreadTimes> sampleThreads()
    {
        std::map<int, ThreadTimes> threads;
        const juce::File tasks ("/proc/self/task");
        for (const auto& task : tasks.findChildFiles (juce::File::findDirectories, false))
        {
            const auto id = task.getFileName().getIntValue();
            std::ifstream comm (task.getChildFile ("comm").getFullPathName().toStdString());
            std::ifstream stat (task.getChildFile ("stat").getFullPathName().toStdString());
            std::string name, line;
            std::getline (comm, name);
            std::getline (stat, line);

            // The fields after the name in parentheses; utime and stime are fields 14 and 15.
            const auto close = line.rfind (')');
            if (close == std::string::npos)
                continue;
            std::istringstream fields (line.substr (close + 2));
            std::string field;
            long long utime = 0, stime = 0;
            for (int index = 3; fields >> field; ++index)
            {
                if (index == 14)
                    utime = std::atoll (field.c_str());
                if (index == 15)
                {
                    stime = std::atoll (field.c_str());
                    break;
                }
            }
            threads[id] = { name, utime + stime };
        }
        return threads;
    }
}

int measureIdle (juce::AudioPluginFormat& format, const juce::String& path, double seconds)
{
    std::cout << "== idle, " << format.getName() << ": " << path << " (no window, no unit)" << std::endl;

    CheckReport report;
    juce::PluginDescription description;
    auto plugin = loadPlugin (format, path, description, report);
    if (plugin == nullptr)
        return 1;

    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 512);

    // The search for a unit runs into its time-outs first; then only what idles is left.
    std::this_thread::sleep_for (std::chrono::seconds (8));

    const auto before = sampleThreads();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    const auto after = sampleThreads();

    const auto ticksPerSecond = static_cast<double> (sysconf (_SC_CLK_TCK));
    const auto percent = [&] (long long ticks)
    { return 100.0 * static_cast<double> (ticks) / ticksPerSecond / wall; };

    long long total = 0;
    std::printf ("   %-7s %-22s %9s\n", "thread", "name", "% of core");
    for (const auto& [id, times] : after)
    {
        const auto found = before.find (id);
        const auto used = times.ticks - (found != before.end() ? found->second.ticks : 0);
        total += used;
        // Threads whose names are too long for the system keep the process's name: the main
        // thread is told apart by its id.
        const auto name = id == static_cast<int> (getpid()) ? times.name + " (main)" : times.name;
        if (used > 0)
            std::printf ("   %-7d %-22s %9.3f\n", id, name.c_str(), percent (used));
    }
    std::printf ("   %-30s %9.3f   over %.0f s, %zu threads\n", "whole process", percent (total), wall, after.size());
    std::fflush (stdout);

    plugin->releaseResources();
    plugin.reset();
    return 0;
}
}
