// Hosts create short-lived instances only to scan them, each in a fresh process, so constructing
// and destroying one must be quick even though the master's first tick starts a device search.
// Prints the first one of the process apart from the later ones, without judging them.
//
//   tools/netns/run-in-netns.sh --units 0 -- build/release/tools/bench/lumora_construction_bench [rounds]

#include "NetworkIsolation.h"
#include "RunHome.h"

#include "Source/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
/** The least a plug-in processor can be: two stereo buses and nothing else. */
class EmptyProcessor : public juce::AudioProcessor
{
public:
    EmptyProcessor()
        : AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "Empty"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

struct Timing
{
    double firstMs = 0.0; // the first one of the process also creates folders and caches
    double medianMs = 0.0;
    double worstMs = 0.0;
};

Timing measure (int rounds, const std::function<void()>& constructAndDestroy)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        constructAndDestroy();
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    const auto first = times.front();
    std::sort (times.begin(), times.end());
    return { first, times[times.size() / 2], times.back() };
}
}

int main (int argc, char** argv)
{
    lumora::tools::refuseToStartUnlessIsolated ("lumora_construction_bench");

    const int rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 20;

    const RunHome home;
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto empty = measure (rounds, []
                                { EmptyProcessor processor; });
    const auto lumora = measure (rounds, []
                                 { LumoraRCProcessor processor; });

    std::printf ("construct + destroy, %d rounds (first / median / worst, ms)\n", rounds);
    std::printf ("  empty JUCE processor  %8.2f / %8.2f / %8.2f\n", empty.firstMs, empty.medianMs, empty.worstMs);
    std::printf ("  LumoraRCProcessor     %8.2f / %8.2f / %8.2f   (goal: first under 20, median under 2)\n", lumora.firstMs, lumora.medianMs, lumora.worstMs);

    return 0;
}
