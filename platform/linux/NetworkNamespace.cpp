/*
 * Lists the process's network interfaces and tests or joins a network namespace named in
 * /run/netns, where namespaces are compared by device and inode.
 */
#include "platform/NetworkNamespace.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
std::vector<std::string> networkInterfaceNames()
{
    std::vector<std::string> names;

    if (auto* list = if_nameindex())
    {
        // The list ends with an entry whose index is zero.
        for (auto* entry = list; entry->if_index != 0 && entry->if_name != nullptr; ++entry)
            names.emplace_back (entry->if_name);

        if_freenameindex (list);
    }

    return names;
}

bool inNamedNetworkNamespace (const std::string& namespaceName)
{
    // A slash would let the name reach a file outside /run/netns.
    if (namespaceName.empty() || namespaceName.find ('/') != std::string::npos)
        return false;

    struct stat own = {};
    struct stat named = {};

    if (stat ("/proc/self/ns/net", &own) != 0 || stat (("/run/netns/" + namespaceName).c_str(), &named) != 0)
        return false;

    return own.st_ino == named.st_ino && own.st_dev == named.st_dev;
}

bool enterNetworkNamespace (const std::string& namespaceName)
{
    if (namespaceName.empty() || namespaceName.find ('/') != std::string::npos)
        return false;

    const auto handle = ::open (("/run/netns/" + namespaceName).c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return false;

    // The handle is closed whether or not setns succeeds; only the calling thread changes
    // namespace.
    const auto entered = ::setns (handle, CLONE_NEWNET) == 0;
    ::close (handle);
    return entered;
}
}
