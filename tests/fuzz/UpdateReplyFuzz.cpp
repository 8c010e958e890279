// The update server's reply.
#include "Globale module/CallHome/UpdateReply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view reply (reinterpret_cast<const char*> (data), size);
    const auto parsed = UpdateReply::parse (reply);

    // The download path can never be longer than the reply it came from.
    if (parsed.downloadPath.size() > size)
        std::abort();

    // Any path that isSafeDownloadPath accepts must begin with '/'.
    if (UpdateReply::isSafeDownloadPath (parsed.downloadPath) && parsed.downloadPath.front() != '/')
        std::abort();

    return 0;
}
