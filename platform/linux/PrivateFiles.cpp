/*
 * Fills the caller's buffer with random bytes from the kernel, looping until every byte is filled
 * or a call fails.
 */
#include "platform/PrivateFiles.h"

#include <cerrno>
#include <sys/random.h>

namespace platform
{
bool fillWithSecureRandomBytes (void* data, std::size_t size) noexcept
{
    auto* bytes = static_cast<unsigned char*> (data);
    while (size > 0)
    {
        const auto got = ::getrandom (bytes, size, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        // getrandom may return fewer bytes than asked for, so the rest are asked for next.
        bytes += got;
        size -= static_cast<std::size_t> (got);
    }
    return true;
}
}
