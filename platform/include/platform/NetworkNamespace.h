#pragma once

#include <string>
#include <vector>

namespace platform
{
/** Names of every network interface the process can see. */
std::vector<std::string> networkInterfaceNames();

/** True when the process runs in the named network namespace (one made with "ip netns add"). */
bool inNamedNetworkNamespace (const std::string& namespaceName);

/** Moves the calling thread (only it) into the named network namespace; sockets it opens
    afterwards belong there. False when there is no such namespace or the move is not allowed. */
bool enterNetworkNamespace (const std::string& namespaceName);
}
