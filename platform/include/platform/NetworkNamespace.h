#pragma once

#include <string>
#include <vector>

namespace platform
{
/** Names of every network interface the process can see. */
std::vector<std::string> networkInterfaceNames();

/** True when the process runs in the named network namespace (one made with "ip netns add"). */
bool inNamedNetworkNamespace (const std::string& namespaceName);
}
