#pragma once

#include <juce_core/juce_core.h>

namespace lumora::test
{
/** The lock that tests meeting simulated units in the runner's unit namespaces hold in turn: they
    share those namespaces, their addresses and their ports across the test processes. */
class UnitNamespacesTurn : public juce::InterProcessLock
{
public:
    UnitNamespacesTurn()
        : juce::InterProcessLock ("lumora-unit-namespaces-" + juce::SystemStats::getEnvironmentVariable ("LUMORA_NETNS_STUDIO", "studio"))
    {
    }
};
}
