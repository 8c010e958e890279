#include "NetworkIsolation.h"

#include "platform/Sockets.h"

#include <juce_core/juce_core.h>

// A Windows program of ours runs under wine, and wine's sockets belong to the network namespace
// that wine was started in: tools/windows/wine-run.sh starts it only inside the namespace runner's
// studio namespace. Here the program checks again from inside, by the addresses it can see.
namespace lumora::tools
{
std::string whyNotIsolated()
{
    if (juce::SystemStats::getEnvironmentVariable ("LUMORA_NETNS_STUDIO", {}).isEmpty())
        return "LUMORA_NETNS_STUDIO is not set: it was not started by the namespace runner";

    const auto studioAddresses = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("LUMORA_NETNS_STUDIO_IPS", {}), " ", {});

    for (const auto& entry : platform::ipv4Interfaces())
    {
        const auto text = platform::formatIpv4 (entry.address);
        if ((entry.address >> 24) != 127 && ! studioAddresses.contains (juce::String (text)))
            return "it sees the address " + text + ", which the namespace runner did not make";
    }

    return {};
}

bool canHavePrivateNetworkNamespace() { return false; }

bool enterPrivateNetworkNamespace() { return false; }
}
