#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace lumora::harness
{
/** Collects the outcome of each check and prints it as it goes. */
class CheckReport
{
public:
    void expect (bool condition, const juce::String& what);
    int failures() const noexcept { return failed; }

private:
    int failed = 0;
};

/** Loads the one plug-in of a file through the given format and answers its instance. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format,
                                                       const juce::String& path,
                                                       juce::PluginDescription& description,
                                                       CheckReport& report);

/** What every host sees: name, vendor, the nine knob parameters, pass-through audio, state. */
void checkIdentityAndParameters (juce::AudioPluginInstance& plugin, const juce::PluginDescription& description, CheckReport& report);
void checkPassThrough (juce::AudioPluginInstance& plugin, CheckReport& report);
void checkStateRoundTrip (juce::AudioPluginInstance& plugin, CheckReport& report);
}
