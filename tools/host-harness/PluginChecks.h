#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <functional>

namespace lumora::harness
{
/** How long a check waits for what is about to happen (a page, a dialog, a request at the unit, a
    value in the host): long enough for a loaded 2-core machine running several sessions, and no
    cost when it comes at once. Checks that nothing happens keep their own short spans. */
inline constexpr std::chrono::seconds patience { 30 };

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
