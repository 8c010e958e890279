// The state port named by "/info".
#include "Globale module/TCPIP/UnitReplies.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto port = UnitReplies::readInfoPort (std::string_view (reinterpret_cast<const char*> (data), size));

    // A port outside 0..65535 aborts, and a nonzero port aborts unless the key was found.
    if (port.port < 0 || port.port > 65535 || (port.port != 0 && ! port.keyFound))
        std::abort();

    return 0;
}
