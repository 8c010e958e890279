#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace lumora::harness
{
/** Loads the plug-in as a host does, with no window and no unit on the network, lets it settle and
    prints the CPU time of the whole process over the given span, by thread, in percent of a core. */
int measureIdle (juce::AudioPluginFormat& format, const juce::String& path, double seconds);
}
