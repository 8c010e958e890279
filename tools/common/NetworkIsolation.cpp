/*
 * Stops the program with exit status 3 whenever whyNotIsolated gives a reason, and reads the unit
 * namespace names from LUMORA_NETNS_UNITS.
 */
#include "NetworkIsolation.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>

namespace lumora::tools
{
void refuseToStartUnlessIsolated (const char* programName)
{
    const auto reason = whyNotIsolated();
    if (reason.empty())
        return;

    std::fprintf (stderr,
                  "%s refuses to start: %s.\n"
                  "It may broadcast on every interface; run it through tools/netns/run-in-netns.sh.\n",
                  programName,
                  reason.c_str());
    std::exit (3);
}

std::vector<std::string> runnerUnitNamespaces()
{
    auto names = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("LUMORA_NETNS_UNITS", {}), " ", {});
    // Splitting on single spaces leaves empty tokens where spaces repeat, and removing them leaves
    // only names; an unset variable gives an empty list.
    names.removeEmptyStrings();

    std::vector<std::string> result;
    for (const auto& name : names)
        result.push_back (name.toStdString());
    return result;
}
}
