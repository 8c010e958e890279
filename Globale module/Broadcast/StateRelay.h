#pragma once

#include "platform/Sockets.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/** How the processes of one machine share a unit's state port. Only one process can bind the port:
    it holds the port and passes on every datagram it receives there, over loopback, to the other
    processes that take state on the same port. Each of them subscribes from a loopback socket of
    its own by sending the subscription text to the port, and renews it; the holder drops a
    subscriber that stopped renewing. A passed-on datagram carries the original sender ahead of
    the bytes the holder received:

        "LRCrelay"  sender's IPv4 address (4 bytes, network order)  sender's port (2 bytes,
        network order)  the datagram as received (at most 2047 bytes) */
namespace StateRelay
{
/** What a subscriber sends to the port. No unit sends it: the unit's state starts with "{". */
constexpr std::string_view subscription { "LumoraRC state relay: subscribe" };

/** The start of every passed-on datagram. */
constexpr std::string_view magic { "LRCrelay" };
constexpr std::size_t headerSize = magic.size() + 4 + 2;

/** A subscriber renews this often and tries to take the port over at each renewal. */
constexpr std::chrono::milliseconds renewal { 500 };
/** The holder passes datagrams on to a subscriber this long after its last renewal. */
constexpr std::chrono::milliseconds subscriptionLife { 2000 };

constexpr platform::Ipv4Address loopback = 0x7f000001;

/** 127.0.0.0/8: datagrams from there come from this machine. */
constexpr bool isLoopback (platform::Ipv4Address address) noexcept { return (address >> 24) == 127; }

/** A datagram as the holder received it. */
struct Relayed
{
    platform::Ipv4Address sender = 0;
    std::uint16_t senderPort = 0;
    std::string_view datagram; // points into the passed-on datagram
};

/** The passed-on form of a datagram the holder received. */
std::string wrap (platform::Ipv4Address sender, std::uint16_t senderPort, std::string_view datagram);

/** Reads a passed-on datagram; nothing when it does not start with the magic and a whole header. */
std::optional<Relayed> unwrap (std::string_view relayed) noexcept;
}
