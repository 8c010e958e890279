#pragma once

#include "PluginChecks.h"

namespace lumora::harness
{
/** Loads the plug-in beside a simulated unit in the runner's first unit namespace and checks that
    the host sees the unit's front panel both ways: first contact, host automation, changes made
    on the unit, a silent spell, a restored state and a lost unit. */
void checkWithSimulatedUnit (juce::AudioPluginFormat& format, const juce::String& path, CheckReport& report);
}
