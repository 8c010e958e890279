// lumora-bench: one processor instance against a simulated unit in the runner's first unit
// namespace. Prints, without judging them:
//   - the longest tick of the first instance of the process in its first second (the first tick
//     makes the knob components and readies what the window needs)
//   - host parameter change to the "/knob?" request arriving at the unit (median, 99th percentile)
//   - a change made on the unit to the host hearing of it (median, 99th percentile)
//   - CPU time per second of the idle instance without a unit (beside a bare thread waking every
//     40 ms in the same span) and with one connected (the simulated unit's own threads taken out),
//     and of the least a 40 ms call on the message thread costs: a bare timer in the message loop
//     and a bare framework timer of the same period
//   - resident memory of the process before and with the instance
//   - the same two figures for 8 instances in one process, so that growth in N shows
//   - under each idle figure, what each thread used and how often it woke
//
//   tools/netns/run-in-netns.sh --units 1 -- build/release/tools/bench/lumora-bench [samples]

#include "Measures.h"
#include "NetworkIsolation.h"
#include "RunHome.h"
#include "Source/PluginProcessor.h"
#include "UnitSimulator.h"
#include "platform/MessageLoopTimer.h"
#include "platform/ThreadNames.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
using bench::Clock;
using bench::IdleFigure;
using bench::residentKilobytes;
using bench::waitFor;
using namespace std::chrono_literals;

double millisecondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto index = static_cast<size_t> (fraction * static_cast<double> (values.size() - 1) + 0.5);
    return values[std::min (index, values.size() - 1)];
}

void printLatency (const char* what, const std::vector<double>& samples, int attempts)
{
    std::printf ("%-44s median %7.1f ms   99th %7.1f ms   (%zu of %d arrived)\n",
                 what,
                 percentile (samples, 0.5),
                 percentile (samples, 0.99),
                 samples.size(),
                 attempts);
}

/** Notes when the host hears of a parameter change. */
struct HostEar : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index == watched)
            heardAt = Clock::now().time_since_epoch().count();
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::atomic<int> watched { -1 };
    std::atomic<Clock::rep> heardAt { 0 };
};

/** The master's search starts with its first tick; then it runs into its time-outs and ends. */
bool searchHasEnded (LumoraRCProcessor& processor)
{
    const auto& data = *processor.getGlobalData();
    return (processor.isDeviceSearchStarted() || ! data.isMaster) && data.searchBusy == 0;
}

constexpr int controlOf[] { 1, 3, 5, 7, 9, 2, 4, 6, 8 };
constexpr int manyInstances = 8;

using Instances = std::vector<std::unique_ptr<LumoraRCProcessor>>;

/** Makes instances on the message thread, as hosts do, and waits until each one is ready. */
Instances makeInstances (int count, const std::function<bool (LumoraRCProcessor&)>& ready, std::chrono::seconds limit)
{
    Instances instances;
    std::atomic<bool> made { false };
    juce::MessageManager::callAsync ([&]
                                     {
                                         for (int i = 0; i < count; ++i)
                                             instances.push_back (std::make_unique<LumoraRCProcessor>());
                                         made = true; });
    waitFor ([&]
             { return made.load(); },
             30s);
    waitFor ([&]
             {
                 for (auto& instance : instances)
                     if (! ready (*instance))
                         return false;
                 return true; },
             limit);
    return instances;
}

void destroyInstances (Instances& instances)
{
    std::atomic<bool> gone { false };
    juce::MessageManager::callAsync ([&]
                                     {
                                         while (! instances.empty())
                                             instances.pop_back();
                                         gone = true; });
    waitFor ([&]
             { return gone.load(); },
             30s);
}

/** Measures the process for a span with, beside it in the same span, a thread that does nothing but
    sleep until its next 40 ms: what this machine charges for a wake-up every 40 ms at all. No design
    with a 40 ms tick can idle below it; measured at the same time, the machine's changing load falls
    on both alike. Prints the process less the sleeper, the sleeper and their ratio. */
void printBesideABareSleeper (const char* what)
{
    std::jthread sleeper ([] (std::stop_token stop)
                          {
                              platform::nameThisThread ("bare sleeper");
                              auto next = Clock::now();
                              while (! stop.stop_requested())
                                  std::this_thread::sleep_until (next += std::chrono::milliseconds (LumoraRCProcessor::tickPeriodMs)); });
    std::this_thread::sleep_for (500ms);
    const auto idle = IdleFigure::measure (15s);
    const auto floor = idle.threadsNamed ("bare sleeper");
    const auto measured = std::max (0.0, idle.percent - floor);
    std::printf ("%-52s %8.3f %% of a core (process %.3f %%, the bare sleeper %.3f %%)\n", what, measured, idle.percent, floor);
    bench::printThreadShares (idle.before, idle.after, idle.seconds);
    std::printf ("%-52s %8.3f %% of a core\n", "    a bare thread waking every 40 ms, same span", floor);
    std::printf ("%-52s %8.2f x\n", "    the figure against the bare thread", floor > 0.0 ? measured / floor : 0.0);
}

/** The first instance of the process, ticked on the message thread every 40 ms for a second as
    its clock would, each tick timed; the longest. */
double longestTickOfFirstSecond()
{
    std::atomic<double> longest { -1.0 };
    juce::MessageManager::callAsync ([&]
                                     {
                                         auto processor = std::make_unique<LumoraRCProcessor>();
                                         double worst = 0.0;
                                         auto next = Clock::now();
                                         for (int tick = 0; tick < 1000 / LumoraRCProcessor::tickPeriodMs; ++tick)
                                         {
                                             std::this_thread::sleep_until (next);
                                             next += std::chrono::milliseconds (LumoraRCProcessor::tickPeriodMs);
                                             const auto start = Clock::now();
                                             processor->tick();
                                             worst = std::max (worst, millisecondsBetween (start, Clock::now()));
                                         }
                                         processor.reset();
                                         longest = worst; });
    waitFor ([&]
             { return longest.load() >= 0.0; },
             30s);
    return longest;
}

int runBench (int samples)
{
    const auto units = lumora::tools::runnerUnitNamespaces();
    if (units.empty())
    {
        std::cerr << "lumora-bench: run it with tools/netns/run-in-netns.sh --units 1 or more" << std::endl;
        return 2;
    }

    const RunHome home; // settings, logs and presets of this run only

    const auto rssBefore = residentKilobytes();

    // First, while nothing of the window's has been made in the process.
    std::printf ("%-44s %7.1f ms\n", "longest tick, first instance, first second", longestTickOfFirstSecond());

    // Idle without a unit: the instance's search finds nobody and ends; then only the tick runs.
    {
        std::unique_ptr<LumoraRCProcessor> processor;
        juce::MessageManager::callAsync ([&]
                                         { processor = std::make_unique<LumoraRCProcessor>(); });
        waitFor ([&]
                 { return processor != nullptr && searchHasEnded (*processor); },
                 30s);
        std::this_thread::sleep_for (500ms);

        printBesideABareSleeper ("CPU, idle instance, no unit, editor closed");
        std::printf ("%-44s %7ld kB (process before: %ld kB)\n", "resident memory with one instance", residentKilobytes(), rssBefore);
        juce::MessageManager::callAsync ([&]
                                         { processor.reset(); });
        waitFor ([&]
                 { return processor == nullptr; },
                 10s);
    }

    // The same with 8 instances in the process.
    {
        auto instances = makeInstances (
            manyInstances, searchHasEnded, 30s);
        std::this_thread::sleep_for (500ms);
        IdleFigure::measure (5s).print ("CPU, 8 idle instances, no unit");
        std::printf ("%-44s %7ld kB\n", "resident memory with 8 instances", residentKilobytes());
        destroyInstances (instances);
    }

    lumora::sim::UnitConfig config;
    config.address = "10.201.1.2";
    config.networkNamespace = units[0];
    lumora::sim::UnitSimulator unit (config);
    for (int knob = 0; knob < 9; ++knob)
        unit.setRow (controlOf[knob], { 0, 127, 0, 0, 0 });
    for (int control : { 0, 10, 11, 12 })
        unit.setRow (control, { 0, 1, 0, 0, 0 });

    if (! unit.start())
    {
        std::cerr << "lumora-bench: the simulated unit could not start" << std::endl;
        return 1;
    }

    std::unique_ptr<LumoraRCProcessor> processor;
    HostEar ear;
    juce::MessageManager::callAsync ([&]
                                     {
                                         processor = std::make_unique<LumoraRCProcessor>();
                                         processor->addListener (&ear); });

    if (! waitFor ([&]
                   { return processor != nullptr && processor->isDeviceReady(); },
                   30s))
    {
        std::cerr << "lumora-bench: the instance did not find the unit" << std::endl;
        return 1;
    }
    std::this_thread::sleep_for (1500ms); // the echo of the unit's own values

    juce::Random random (7);

    // Host parameter change to the request at the unit. Values on the knob's grid, far enough
    // apart that the request pacing never holds one back.
    {
        std::vector<double> latencies;
        for (int i = 0; i < samples; ++i)
        {
            const auto before = unit.knobRequests().size();
            const auto value = static_cast<float> (5 + (i * 37) % 90) / 100.0f;
            const auto start = Clock::now();
            processor->setParameter (4, value);
            if (waitFor ([&]
                         { return unit.knobRequests().size() > before; },
                         2s))
                latencies.push_back (millisecondsBetween (start, Clock::now()));
            // A random gap, so the changes fall anywhere in the instance's tick.
            std::this_thread::sleep_for (150ms + std::chrono::milliseconds (random.nextInt (40)));
        }
        printLatency ("host parameter change to \"/knob?\" at unit", latencies, samples);
    }

    // Change on the unit to the host hearing of it.
    {
        std::vector<double> latencies;
        ear.watched = 2;
        for (int i = 0; i < samples; ++i)
        {
            ear.heardAt = 0;
            const auto start = Clock::now();
            unit.turn (controlOf[2], 10 + (i * 37) % 100);
            if (waitFor ([&]
                         { return ear.heardAt != 0; },
                         2s))
                latencies.push_back (millisecondsBetween (start, Clock::time_point (Clock::duration (ear.heardAt.load()))));
            std::this_thread::sleep_for (350ms + std::chrono::milliseconds (random.nextInt (40))); // until the unit stops marking the knob
        }
        printLatency ("unit change to the host hearing of it", latencies, samples);
    }

    const auto connected = IdleFigure::measure (5s);
    const auto rssConnected = residentKilobytes();

    juce::MessageManager::callAsync ([&]
                                     {
                                         processor->removeListener (&ear);
                                         processor.reset(); });
    waitFor ([&]
             { return processor == nullptr; },
             10s);

    // 8 instances with the unit: the master finds it, the others get it from the master.
    IdleFigure manyConnected;
    long rssManyConnected = 0;
    int manyReady = 0;
    {
        auto instances = makeInstances (
            manyInstances, [] (LumoraRCProcessor& p)
            { return p.isDeviceReady(); },
            30s);
        for (auto& instance : instances)
            manyReady += instance->isDeviceReady() ? 1 : 0;
        std::this_thread::sleep_for (1500ms);
        manyConnected = IdleFigure::measure (5s);
        rssManyConnected = residentKilobytes();
        destroyInstances (instances);
    }

    unit.stop();

    connected.printWithoutUnit ("CPU, idle instance, unit connected", "");
    std::printf ("%-44s %7ld kB\n", "resident memory, unit connected", rssConnected);
    const auto connectedCount = ", " + std::to_string (manyReady) + " of " + std::to_string (manyInstances) + " connected";
    manyConnected.printWithoutUnit ("CPU, 8 idle instances, unit connected", connectedCount.c_str());
    std::printf ("%-44s %7ld kB\n", "resident memory, 8 instances, unit connected", rssManyConnected);

    // The least a 40 ms call on the message thread costs in this message loop: a timer that the loop
    // waits on among its other events, as the instance's tick does, whose call only sets it again.
    {
        std::unique_ptr<platform::MessageLoopTimer> timer;
        auto next = Clock::now();
        juce::MessageManager::callAsync ([&]
                                         {
                                             timer = platform::MessageLoopTimer::create ([&]
                                                                                          { timer->expireAt (next += std::chrono::milliseconds (LumoraRCProcessor::tickPeriodMs)); });
                                             if (timer != nullptr)
                                                 timer->expireAt (next += std::chrono::milliseconds (LumoraRCProcessor::tickPeriodMs)); });
        std::this_thread::sleep_for (500ms);
        printBesideABareSleeper ("CPU, a bare 40 ms timer in the message loop");
        juce::MessageManager::callAsync ([&]
                                         { timer.reset(); });
        waitFor ([&]
                 { return timer == nullptr; },
                 10s);
    }

    // What a framework timer alone costs at the instance's period, measured last: the framework's
    // timer thread it starts stays for the rest of the process and would count in the figures above.
    {
        struct BareTimer : public juce::Timer
        {
            void timerCallback() override {}
        };
        std::unique_ptr<BareTimer> timer;
        juce::MessageManager::callAsync ([&]
                                         {
                                             timer = std::make_unique<BareTimer>();
                                             timer->startTimer (LumoraRCProcessor::tickPeriodMs); });
        std::this_thread::sleep_for (500ms);
        IdleFigure::measure (5s).print ("CPU, a bare 40 ms framework timer");
        juce::MessageManager::callAsync ([&]
                                         { timer.reset(); });
        waitFor ([&]
                 { return timer == nullptr; },
                 10s);
    }

    return 0;
}
}

int main (int argc, char** argv)
{
    lumora::tools::refuseToStartUnlessIsolated ("lumora-bench");

    const int samples = argc > 1 ? std::max (1, std::atoi (argv[1])) : 100;
    const juce::ScopedJuceInitialiser_GUI juce;

    // The message thread runs the instance's timers; the figures are taken beside it.
    int result = 0;
    std::thread bench ([&]
                       {
                           result = runBench (samples);
                           juce::MessageManager::getInstance()->stopDispatchLoop(); });

    juce::MessageManager::getInstance()->runDispatchLoop();
    bench.join();
    return result;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
