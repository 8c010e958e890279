#include "IdleMeasure.h"

#include "../bench/Measures.h"
#include "PluginChecks.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

namespace lumora::harness
{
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

    const auto before = bench::threadUsage();
    const auto percent = bench::cpuPercentOver (std::chrono::milliseconds (static_cast<int> (seconds * 1000.0)));
    const auto after = bench::threadUsage();

    // Threads whose names are too long for the system keep the process's name; the main thread
    // has the process's id.
    std::printf ("   whole process %.3f %% of a core over %.0f s, %zu threads (main thread: %d)\n", percent, seconds, after.size(), static_cast<int> (getpid()));
    bench::printThreadShares (before, after, seconds);
    std::fflush (stdout);

    plugin->releaseResources();
    plugin.reset();
    return 0;
}
}
