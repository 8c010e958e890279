/*
 * Checks a loaded plug-in as a host sees it. Each result prints one ok or FAIL line through
 * CheckReport::expect, which also counts the failures. loadPlugin comes first and fills the
 * description that checkIdentityAndParameters reads. The pass-through check prepares and releases
 * the instance itself, while the state check needs no preparation. Everything runs at 48 kHz with
 * blocks of 512 samples.
 */
#include "PluginChecks.h"

#include <iostream>

namespace lumora::harness
{
namespace
{
    // The expected parameter names in host order; their count also sets the expected parameter
    // total.
    const juce::StringArray knobLabels { "LowBoost", "Low Freq", "High Freq", "High Boost", "Output", "Threshhold", "Attack", "Release", "Ratio" };

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
}

void CheckReport::expect (bool condition, const juce::String& what)
{
    std::cout << (condition ? "  ok    " : "  FAIL  ") << what << std::endl;
    if (! condition)
        ++failed;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format,
                                                       const juce::String& path,
                                                       juce::PluginDescription& description,
                                                       CheckReport& report)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, path);

    report.expect (found.size() == 1, format.getName() + " file holds one plug-in (found " + juce::String (found.size()) + ")");
    // Only an empty scan stops here. When several types are found, the failure is recorded but the
    // first type is still loaded.
    if (found.isEmpty())
        return nullptr;

    description = *found.getFirst();

    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    report.expect (instance != nullptr, "instance created" + (error.isNotEmpty() ? " (" + error + ")" : juce::String()));
    return instance;
}

void checkIdentityAndParameters (juce::AudioPluginInstance& plugin, const juce::PluginDescription& description, CheckReport& report)
{
    report.expect (description.name == "LumoraRC", "description names \"LumoraRC\" (" + description.name + ")");
    report.expect (description.manufacturerName == "Quellmar", "vendor is \"Quellmar\" (" + description.manufacturerName + ")");
    report.expect (! description.isInstrument, "it is an effect");
    report.expect (plugin.getName() == "LumoraRC", "instance names \"LumoraRC\"");

    const auto& parameters = plugin.getParameters();

    // A VST3 host also sees the framework's own bypass parameter after the nine knobs.
    const bool extraBypass = parameters.size() == knobLabels.size() + 1
                             && plugin.getBypassParameter() == parameters.getLast();
    // Passes with exactly nine parameters, or with ten when the last one is the instance's bypass
    // parameter; ten parameters ending in anything else fail.
    report.expect (parameters.size() == knobLabels.size() || extraBypass,
                   "nine knob parameters" + juce::String (extraBypass ? " and the wrapper's bypass" : "")
                       + " (" + juce::String (parameters.size()) + " in all)");

    // Comparing only up to the shorter count keeps a wrong total from indexing past either list,
    // and a trailing bypass is not compared.
    for (int i = 0; i < juce::jmin (parameters.size(), knobLabels.size()); ++i)
    {
        const auto name = parameters[i]->getName (128);
        report.expect (name == knobLabels[i], "parameter " + juce::String (i) + " is \"" + knobLabels[i] + "\" (" + name + ")");
    }

    // A VST3 wrapper lists no program list for a single program.
    report.expect (plugin.getNumPrograms() <= 1, "at most one program (" + juce::String (plugin.getNumPrograms()) + ")");
    report.expect (! plugin.acceptsMidi() && ! plugin.producesMidi(), "no MIDI");
}

void checkPassThrough (juce::AudioPluginInstance& plugin, CheckReport& report)
{
    plugin.enableAllBuses();
    plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    // A fixed seed gives the same noise on every run, so a failure repeats.
    juce::Random random (42);
    bool identical = true;

    for (int block = 0; block < 8; ++block)
    {
        // The buffer has at least two channels, or as many as the larger bus side needs; any
        // channels beyond the first two stay silent.
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
        buffer.clear();
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

        const juce::AudioBuffer<float> original (buffer);
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);

        // memcmp compares bits, so even -0 in place of 0 counts as a change. All eight blocks are
        // processed even after a mismatch.
        for (int channel = 0; channel < 2; ++channel)
            identical = identical && std::memcmp (buffer.getReadPointer (channel), original.getReadPointer (channel), sizeof (float) * blockSize) == 0;
    }

    plugin.releaseResources();
    report.expect (identical, "audio passes through bit for bit");
}

void checkStateRoundTrip (juce::AudioPluginInstance& plugin, CheckReport& report)
{
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    // Restoring the saved bytes and saving again must give the same bytes; two empty states also
    // compare equal and pass.
    plugin.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    juce::MemoryBlock again;
    plugin.getStateInformation (again);
    report.expect (saved == again, "state survives a save and restore (" + juce::String (saved.getSize()) + " bytes)");
}
}
