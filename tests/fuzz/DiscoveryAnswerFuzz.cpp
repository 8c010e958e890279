// Discovery answers come from anyone on the network.
#include "Globale module/Broadcast/DiscoveryAnswer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view datagram (reinterpret_cast<const char*> (data), size);
    const auto answer = DiscoveryAnswer::parse (datagram, "LUMORARC");

    // The name lies inside the datagram and holds neither a quote nor a zero byte.
    if (! answer.name.empty()
        && (answer.name.data() < datagram.data() || answer.name.data() + answer.name.size() > datagram.data() + datagram.size()))
        std::abort();

    if (answer.name.find ('"') != std::string_view::npos || answer.name.find ('\0') != std::string_view::npos)
        std::abort();

    return 0;
}
