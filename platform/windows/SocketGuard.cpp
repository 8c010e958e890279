#include "platform/SocketGuard.h"

namespace platform
{
// Windows has no way for a process to forbid itself sockets. Our Windows programs run under wine,
// whose sockets are those of the network namespace wine was started in: a caller that needs the
// ban keeps to the namespace runner instead.
bool forbidNetworkSockets (const char*) noexcept
{
    return false;
}

bool networkSocketsForbidden() noexcept
{
    return false;
}

void nameRunningWork (const char*, const char*) noexcept {}
}
