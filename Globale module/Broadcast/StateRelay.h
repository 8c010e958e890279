#pragma once

#include "platform/Sockets.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/** How the processes of one user on one machine share a unit's state port. Only one process can
    bind the port: it holds the port and passes on what it receives there, over loopback, to the
    other processes that take state on the same port. Each of them subscribes from a loopback
    socket of its own, naming the units it wants, and renews the subscription; the holder answers
    each one and drops a subscriber that stopped renewing.

    Any program of any user may bind the port first, so every message carries a tag: an
    HMAC-SHA-256 under a key that only the user's own processes can read (RelayKey). A tag covers
    the port, the subscriber's loopback port and the subscriber's session (random, new with each
    subscriber socket) besides the message, so a tagged message is taken only by the one
    subscriber it was made for and is worth nothing on another port or to another subscriber.

        subscription   "LRCjoin2"  tag (32 bytes)  session (16)  unit count (1)  each unit's
                       IPv4 address (4, network order)
        answer         "LRCansr2"  tag  1 when taken, 2 when the holder has no room left
        passed on      "LRCpass2"  tag  sender's IPv4 address (4)  sender's port (2)  the datagram
                       as received (at most 2047 bytes)
        refusal        "LRCdeny2": a subscription whose tag the holder could not confirm. It bears
                       no tag (the holder has no key the subscriber shares), so it only tells why
                       nothing else comes. */
namespace StateRelay
{
using Key = std::array<std::uint8_t, 32>;
using Session = std::array<std::uint8_t, 16>;

constexpr std::size_t magicSize = 8;
constexpr std::size_t tagSize = 32;
constexpr std::string_view subscriptionMagic { "LRCjoin2" };
constexpr std::string_view answerMagic { "LRCansr2" };
constexpr std::string_view passedOnMagic { "LRCpass2" };
constexpr std::string_view refusal { "LRCdeny2" };

/** The header of a passed-on datagram, ahead of the datagram itself. */
constexpr std::size_t passedOnHeaderSize = magicSize + tagSize + 4 + 2;

/** More units than one process takes state from on one port. */
constexpr std::size_t maxUnits = 16;

/** A subscriber renews this often and tries to take the port over at each renewal. */
constexpr std::chrono::milliseconds renewal { 500 };
/** The holder passes datagrams on to a subscriber this long after its last renewal. */
constexpr std::chrono::milliseconds subscriptionLife { 2000 };

constexpr platform::Ipv4Address loopback = 0x7f000001;

/** 127.0.0.0/8: datagrams from there come from this machine. */
constexpr bool isLoopback (platform::Ipv4Address address) noexcept { return (address >> 24) == 127; }

/** The two sockets a message travels between: the port's and the subscriber's loopback socket. */
struct Link
{
    std::uint16_t port = 0;
    std::uint16_t subscriberPort = 0;
};

struct Subscription
{
    Session session {};
    std::array<platform::Ipv4Address, maxUnits> units {};
    std::size_t unitCount = 0;

    bool wants (platform::Ipv4Address unit) const noexcept;
};

enum class Answer : std::uint8_t
{
    taken = 1,
    full = 2
};

/** A datagram as the holder received it. */
struct Relayed
{
    platform::Ipv4Address sender = 0;
    std::uint16_t senderPort = 0;
    std::string_view datagram; // points into the passed-on datagram
};

std::string writeSubscription (const Key& key, Link link, const Subscription& subscription);
/** A subscription made with the same key for this link; nothing for anything else. */
std::optional<Subscription> readSubscription (const Key& key, Link link, std::string_view datagram) noexcept;

std::string writeAnswer (const Key& key, Link link, const Session& session, Answer answer);
std::optional<Answer> readAnswer (const Key& key, Link link, const Session& session, std::string_view datagram) noexcept;

/** The passed-on form of a datagram the holder received, for one subscriber. */
std::string wrap (const Key& key, Link link, const Session& session, platform::Ipv4Address sender, std::uint16_t senderPort, std::string_view datagram);
/** A datagram passed on for this subscriber by a holder with the same key; nothing for anything else. */
std::optional<Relayed> unwrap (const Key& key, Link link, const Session& session, std::string_view passedOn) noexcept;

/** True for anything shaped as a message of the relay, of this layout or of the one before it,
    whoever made it: never a unit's state. */
bool isRelayMessage (std::string_view datagram) noexcept;
}
