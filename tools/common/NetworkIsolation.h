#pragma once

#include <string>
#include <vector>

namespace lumora::tools
{
/** Empty when this process runs inside the network namespaces that tools/netns/run-in-netns.sh
    made and sees no other interface than the ones it made; otherwise the reason why not. */
std::string whyNotIsolated();

/** Ends the process with a message unless it is isolated. Every program of ours that can
    broadcast or construct a processor calls this first. */
void refuseToStartUnlessIsolated (const char* programName);

/** The names of the unit namespaces that the namespace runner made, in link order (link i is
    10.201.i.0/24); empty when it made none. */
std::vector<std::string> runnerUnitNamespaces();

/** Whether this system can give a process a network namespace of its own (Linux can; a Windows
    program under wine shares the namespace that wine was started in). */
bool canHavePrivateNetworkNamespace();

/** Moves the calling thread, and every thread it starts later, into a network namespace of its
    own that has only loopback, brought up. Call it before any thread starts. False when the system
    refuses (it needs the rights the namespace runner runs with). */
bool enterPrivateNetworkNamespace();
}
