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

    const auto figure = bench::IdleFigure::measure (std::chrono::milliseconds (static_cast<int> (seconds * 1000.0)));

    // Threads whose names are too long for the system keep the process's name; the main thread
    // has the process's id.
    std::printf ("   main thread: %d, %zu threads\n", static_cast<int> (getpid()), figure.after.size());
    figure.print ("   whole process");
    std::fflush (stdout);

    plugin->releaseResources();
    plugin.reset();
    return 0;
}
}
