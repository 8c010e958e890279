#include "platform/PrivateFiles.h"

#include "platform/FileEntries.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <limits>

namespace platform
{
bool fillWithSecureRandomBytes (void* data, std::size_t size) noexcept
{
    auto* bytes = static_cast<unsigned char*> (data);
    while (size > 0)
    {
        const auto chunk = static_cast<ULONG> (std::min<std::size_t> (size, std::numeric_limits<ULONG>::max()));
        if (! BCRYPT_SUCCESS (::BCryptGenRandom (nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return false;
        bytes += chunk;
        size -= chunk;
    }
    return true;
}

std::optional<std::string> readPrivateFile (const juce::File& file, std::size_t maxBytes)
{
    // The user's profile folders let no other user in; the file is read as any regular file is,
    // never through a link.
    return readRegularFile (file, maxBytes);
}
}
