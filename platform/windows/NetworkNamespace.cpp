#include "platform/NetworkNamespace.h"

#include "platform/Sockets.h"

#include <algorithm>

// Windows has no network namespaces: a Windows program of ours is isolated by the namespace that
// the process which started it (wine, under the namespace runner) lives in.
namespace platform
{
std::vector<std::string> networkInterfaceNames()
{
    std::vector<std::string> names;

    for (const auto& entry : ipv4Interfaces())
        if (std::find (names.begin(), names.end(), entry.name) == names.end())
            names.push_back (entry.name);

    return names;
}

bool inNamedNetworkNamespace (const std::string&) { return false; }

bool enterNetworkNamespace (const std::string&) { return false; }
}
