// Datagrams passed on by another process of the machine: anyone there may send to the socket.
#include "Globale module/Broadcast/StateRelay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view datagram (reinterpret_cast<const char*> (data), size);
    const auto relayed = StateRelay::unwrap (datagram);
    if (! relayed.has_value())
        return 0;

    // What was passed on lies inside the datagram, behind the header, and wraps back to it.
    if (relayed->datagram.data() != datagram.data() + StateRelay::headerSize || relayed->datagram.size() != size - StateRelay::headerSize)
        std::abort();

    if (StateRelay::wrap (relayed->sender, relayed->senderPort, relayed->datagram) != datagram)
        std::abort();

    return 0;
}
