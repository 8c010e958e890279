#include "StateRelay.h"

namespace StateRelay
{
std::string wrap (platform::Ipv4Address sender, std::uint16_t senderPort, std::string_view datagram)
{
    std::string relayed;
    relayed.reserve (headerSize + datagram.size());
    relayed.append (magic);

    for (int shift = 24; shift >= 0; shift -= 8)
        relayed.push_back (static_cast<char> ((sender >> shift) & 0xff));

    relayed.push_back (static_cast<char> ((senderPort >> 8) & 0xff));
    relayed.push_back (static_cast<char> (senderPort & 0xff));
    relayed.append (datagram);
    return relayed;
}

std::optional<Relayed> unwrap (std::string_view relayed) noexcept
{
    if (relayed.size() < headerSize || ! relayed.starts_with (magic))
        return std::nullopt;

    const auto byte = [relayed] (std::size_t index)
    { return static_cast<std::uint32_t> (static_cast<unsigned char> (relayed[magic.size() + index])); };

    Relayed result;
    result.sender = (byte (0) << 24) | (byte (1) << 16) | (byte (2) << 8) | byte (3);
    result.senderPort = static_cast<std::uint16_t> ((byte (4) << 8) | byte (5));
    result.datagram = relayed.substr (headerSize);
    return result;
}
}
