#pragma once

#include "PluginChecks.h"

namespace lumora::harness
{
/** Runs one named session in a real window and writes its screenshots to shotFolder. False when
    the name is unknown. */
bool runWindowScenario (const juce::String& name,
                        juce::AudioPluginFormat& format,
                        const juce::String& path,
                        const juce::File& shotFolder,
                        CheckReport& report);

/** The names runWindowScenario knows. */
juce::StringArray windowScenarioNames();
}
