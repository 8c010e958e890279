/*
 * Checks a loaded plug-in instance against a simulated unit and reports each outcome to the
 * CheckReport. checkWithSimulatedUnit moves HOME to a fresh folder, starts the simulator with
 * known front-panel rows, then loads and prepares the plug-in. It then runs its scenarios in a
 * fixed order, each changing the unit or the host and then waiting in runUntil, which keeps
 * calling processBlock so that changes can travel between host and plug-in. Later scenarios start
 * from the state earlier ones left behind. At the end it releases and unloads the plug-in, times
 * the unload, stops the unit and deletes the folder.
 */
#include "UnitChecks.h"

#include "NetworkIsolation.h"
#include "UnitSimulator.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace lumora::harness
{
namespace
{
    using namespace std::chrono_literals;

    // These block settings feed setPlayConfigDetails, prepareToPlay and the buffer that runUntil
    // passes to processBlock.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // Knob index to the unit's control number.
    constexpr int controlOf[] { 1, 3, 5, 7, 9, 2, 4, 6, 8 };

    /** Plays the host's audio thread while waiting: parameter changes reach the plug-in with the blocks. */
    template <typename Condition>
    bool runUntil (juce::AudioPluginInstance& plugin, std::chrono::milliseconds limit, Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        // The condition is tested before the deadline, so a condition that already holds returns
        // true without processing a single block.
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;

            // The buffer is cleared before each block, so the plug-in always gets silence and
            // never its own earlier output.
            buffer.clear();
            plugin.processBlock (buffer, midi);
            // 512 samples at 48 kHz last about 10.7 ms, so a 10 ms pause keeps the blocks close to
            // real time.
            std::this_thread::sleep_for (10ms);
        }
        return true;
    }

    bool near (float a, float b, float tolerance) { return std::abs (a - b) <= tolerance; }

    /** Counts the host's hearing of one parameter's changes. */
    struct ParameterEar : public juce::AudioProcessorParameter::Listener
    {
        // Every value change is counted. heard is atomic because the framework may call this
        // listener from a thread other than the checker's.
        void parameterValueChanged (int, float) override { ++heard; }
        void parameterGestureChanged (int, bool) override {}
        std::atomic<int> heard { 0 };
    };

    /** The settings, IP and preset files of this run go to a folder of their own. */
    juce::File useFreshHome()
    {
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("lumora-harness-" + juce::String (juce::Time::currentTimeMillis()));
        home.getChildFile ("data").createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
        return home;
    }

    size_t countPairs (const std::string& request)
    {
        // Each control/value pair brings two slashes, so "/knob?9/32" holds one pair and a request
        // with 13 pairs has 26 slashes.
        return static_cast<size_t> (std::count (request.begin(), request.end(), '/')) / 2;
    }
}

void checkWithSimulatedUnit (juce::AudioPluginFormat& format, const juce::String& path, CheckReport& report)
{
    const auto units = lumora::tools::runnerUnitNamespaces();
    // Without a unit namespace the check fails before HOME or the simulator is touched.
    if (units.empty())
    {
        report.expect (false, "a unit namespace from the runner (run it with --units 1 or more)");
        return;
    }

    const auto home = useFreshHome();

    sim::UnitConfig config;
    config.address = "10.201.1.2";
    config.networkNamespace = units[0];

    sim::UnitSimulator unit (config);
    for (int knob = 0; knob < 9; ++knob)
        unit.setRow (controlOf[knob], { 10 * (knob + 1), 127, 0, 0, 0 });
    // The four controls 0, 10, 11 and 12 get 1 as their second field where the knobs get 127, and
    // only control 10 starts at 1.
    for (int control : { 0, 10, 11, 12 })
        unit.setRow (control, { control == 10 ? 1 : 0, 1, 0, 0, 0 });
    unit.setRow (13, { 0, 127, 0, 0, 0 });

    report.expect (unit.start(), "simulated unit serves at " + juce::String (config.address));

    juce::PluginDescription description;
    auto plugin = loadPlugin (format, path, description, report);
    if (plugin == nullptr)
        return;

    // The plug-in must be prepared here, because every later wait calls processBlock on it.
    plugin->enableAllBuses();
    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    const auto& parameters = plugin->getParameters();
    const auto hostValue = [&] (int knob)
    { return parameters[knob]->getValue(); };

    // First contact: found by discovery, proven by "/dinfo", and the unit's values taken over.
    const auto start = std::chrono::steady_clock::now();
    const bool tookOver = runUntil (*plugin, patience, [&]
                                    {
                                        // Knob k starts at 10 * (k + 1). Knob 0, for example,
                                        // should show 10 / 127 ≈ 0.0787, and the 0.006 tolerance
                                        // is smaller than one step of 1 / 127 ≈ 0.0079.
                                        for (int knob = 0; knob < 9; ++knob)
                                            if (! near (hostValue (knob), static_cast<float> (10 * (knob + 1)) / 127.0f, 0.006f))
                                                return false;
                                        return true; });
    const auto contactMs = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    report.expect (tookOver, "the host shows the unit's nine knob values after first contact (" + juce::String (contactMs) + " ms)");
    report.expect (unit.discoveryRequests() > 0, "the plug-in found the unit by discovery");

    // Let the echo of the unit's own values pass before counting requests.
    runUntil (*plugin, 1500ms, []
              { return false; });

    // Host automation: one request with the knob's control number and the unit's step nearest the
    // host's value (0.25 of 0..127 is 31.75).
    {
        // Only requests added after this index count, so earlier traffic cannot satisfy the check.
        // Parameter 4 maps to control controlOf[4] = 9.
        const auto before = unit.knobRequests().size();
        parameters[4]->setValueNotifyingHost (0.25f);
        const bool sent = runUntil (*plugin, patience, [&]
                                    {
                                        const auto requests = unit.knobRequests();
                                        return requests.size() > before && std::find (requests.begin() + static_cast<long> (before), requests.end(), "/knob?9/32") != requests.end(); });
        report.expect (sent, "host automation of \"Output\" reaches the unit as /knob?9/32");
        report.expect (unit.getRow (9).value == 32, "the unit's control 9 stands at 32 (" + juce::String (unit.getRow (9).value) + ")");
    }

    // A knob turned on the unit moves the host's parameter, and the host is told.
    {
        ParameterEar ear;
        parameters[2]->addListener (&ear);
        // Parameter 2 is control controlOf[2] = 5. The host should reach 100 / 127 ≈ 0.787.
        unit.turn (controlOf[2], 100);
        const bool moved = runUntil (*plugin, patience, [&]
                                     { return near (hostValue (2), 100.0f / 127.0f, 0.006f); });
        // The extra 200 ms gives notifications that follow the change time to arrive before the
        // listener is removed and heard is read.
        runUntil (*plugin, 200ms, []
                  { return false; });
        parameters[2]->removeListener (&ear);
        report.expect (moved, "a knob turned on the unit moves \"High Freq\" in the host (" + juce::String (hostValue (2)) + ")");
        report.expect (ear.heard > 0, "the host was told of the change");
    }

    // A unit that stays silent for a while but still answers keeps its connection.
    {
        // This silence lasts 2 s, with HTTP still answering; the lost-unit scenario below uses 3 s
        // with HTTP refused.
        unit.setSilent (true);
        runUntil (*plugin, 2s, []
                  { return false; });
        unit.setSilent (false);
        unit.turn (controlOf[1], 90);
        const bool back = runUntil (*plugin, patience, [&]
                                    { return near (hostValue (1), 90.0f / 127.0f, 0.006f); });
        report.expect (back, "after a silent spell the unit's changes reach the host again");
    }

    // A restored host state is uploaded to the unit in one request with every knob and switch.
    {
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        // The saved knob 0 is still the start value of 10 / 127. Multiplied by 127 it can truncate
        // to 9 or 10, which the tolerance of 1 below allows.
        const auto savedKnob0 = hostValue (0);

        // Moving the unit to 120 first means the restore has a value to change back.
        unit.turn (controlOf[0], 120);
        runUntil (*plugin, patience, [&]
                  { return near (hostValue (0), 120.0f / 127.0f, 0.006f); });
        runUntil (*plugin, 500ms, []
                  { return false; });

        const auto before = unit.knobRequests().size();
        plugin->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        const bool uploaded = runUntil (*plugin, patience, [&]
                                        {
                                            const auto requests = unit.knobRequests();
                                            for (auto i = before; i < requests.size(); ++i)
                                                if (countPairs (requests[i]) == 13)
                                                    return true;
                                            return false; });
        report.expect (uploaded, "a restored state goes to the unit as one request of 13 pairs");
        report.expect (std::abs (unit.getRow (1).value - static_cast<int> (savedKnob0 * 127.0f)) <= 1,
                       "the unit's control 1 is back at the saved value (" + juce::String (unit.getRow (1).value) + ")");
        // The unit is read again after half a second to show that no later traffic overwrote the
        // restored value.
        runUntil (*plugin, 500ms, []
                  { return false; });
        report.expect (near (hostValue (0), savedKnob0, 0.006f), "the host shows the restored value");
        report.expect (std::abs (unit.getRow (1).value - static_cast<int> (savedKnob0 * 127.0f)) <= 1,
                       "and the unit keeps it (" + juce::String (unit.getRow (1).value) + ")");
    }

    // A unit that goes silent and refuses connections is given up: its changes no longer arrive.
    {
        unit.setSilent (true);
        unit.setHttpBehaviour (sim::HttpBehaviour::refuse);
        runUntil (*plugin, 3s, []
                  { return false; });
        unit.setHttpBehaviour (sim::HttpBehaviour::normal);
        unit.setSilent (false);
        const auto before = hostValue (3);
        unit.turn (controlOf[3], 5);
        // The wait is short and the check passes only if the value does not move: the unit's turn
        // to 5 must stay unseen.
        const bool moved = runUntil (*plugin, 1500ms, [&]
                                     { return ! near (hostValue (3), before, 0.001f); });
        report.expect (! moved, "a lost unit is left alone until it is found again");
    }

    plugin->releaseResources();

    // Only plugin.reset(), the destruction of the instance, is timed against the 2000 ms limit.
    const auto endStart = std::chrono::steady_clock::now();
    plugin.reset();
    const auto endMs = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - endStart).count();
    report.expect (endMs < 2000, "the plug-in unloads in " + juce::String (endMs) + " ms");

    // The unit stops only after the plug-in is gone, so the plug-in never sees the simulator
    // vanish while it is loaded.
    unit.stop();
    home.deleteRecursively();
}
}
