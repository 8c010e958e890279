/*
 * Linux form of the isolation check. whyNotIsolated accepts either of two cases: a loopback-only
 * namespace while LUMORA_NETNS_STUDIO is set, or the named studio namespace when every interface
 * it shows is listed in the comma-separated LUMORA_NETNS_INTERFACES. enterPrivateNetworkNamespace
 * unshares the network namespace and then raises loopback.
 */
#include "NetworkIsolation.h"

#include "platform/NetworkNamespace.h"

#include <juce_core/juce_core.h>

#include <cstring>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumora::tools
{
std::string whyNotIsolated()
{
    const auto studio = juce::SystemStats::getEnvironmentVariable ("LUMORA_NETNS_STUDIO", {});

    // A test's namespace of its own (enterPrivateNetworkNamespace, inside the runner's), which the
    // programs it starts share: loopback is all it has.
    if (studio.isNotEmpty() && platform::networkInterfaceNames() == std::vector<std::string> { "lo" })
        return {};

    if (! platform::inNamedNetworkNamespace (studio.toStdString()))
        return "it does not run inside the namespace that the namespace runner made";

    const auto allowed = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("LUMORA_NETNS_INTERFACES", {}), ",", {});
    // An unset variable gives an empty list, which would make the loop below reject the first
    // interface; this names the real cause instead.
    if (allowed.isEmpty())
        return "LUMORA_NETNS_INTERFACES is not set: it was not started by the namespace runner";

    for (const auto& name : platform::networkInterfaceNames())
        if (! allowed.contains (juce::String (name)))
            return "it sees the interface " + name + ", which the namespace runner did not create";

    return {};
}

bool canHavePrivateNetworkNamespace() { return true; }

bool enterPrivateNetworkNamespace()
{
    if (::unshare (CLONE_NEWNET) != 0)
        return false;

    // The socket serves only as a handle for the interface ioctls below.
    const int socket = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;

    ifreq request {};
    std::strncpy (request.ifr_name, "lo", IFNAMSIZ - 1);
    // Reading the flags first means setting IFF_UP keeps the others. Failure to read or write them
    // gives false, and the socket is closed on both paths.
    auto up = ::ioctl (socket, SIOCGIFFLAGS, &request) == 0;
    if (up)
    {
        request.ifr_flags = static_cast<short> (request.ifr_flags | IFF_UP);
        up = ::ioctl (socket, SIOCSIFFLAGS, &request) == 0;
    }

    ::close (socket);
    return up;
}
}
