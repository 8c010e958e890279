#pragma once

#include "platform/Sockets.h"

#include <string_view>
#include <vector>

/** The discovery exchange with the units: the request every unit answers and the reading of its
    answer. */
namespace DiscoveryAnswer
{
/** The 17 bytes of the discovery request, without a terminator. */
constexpr std::string_view request { "Ciao Mac ist hier" };

struct Answer
{
    std::string_view name; // the first quoted value after the first colon: the unit's serial text
    bool accepted = false; // the expected name occurs in that value or behind it
};

/** Reads one answer datagram: its text ends at the first zero byte; everything before the first
    colon and up to the first double quote after it is dropped; the name runs to the next double
    quote (or the end). The name points into datagram. */
Answer parse (std::string_view datagram, std::string_view expectedName) noexcept;

/** Where discovery sends on each interface, in the order given: every address of an interface
    that is up and not loopback, as (address AND mask) OR NOT mask when the interface can
    broadcast, else address AND mask. */
std::vector<platform::Ipv4Address> broadcastTargets (const std::vector<platform::InterfaceAddress>& interfaces);
}
