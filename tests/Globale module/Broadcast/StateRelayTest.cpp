#include "Globale module/Broadcast/StateRelay.h"
#include "Globale module/Broadcast/RelaySubscribers.h"
#include "Globale module/Broadcast/StatePort.h"
#include "support/HandedState.h"
#include "support/LoopbackUnit.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>

using namespace lumora::test;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace
{
std::string relayFixture (const char* name) { return readText (juce::File (LUMORA_FIXTURES_DIR "/relay").getChildFile (name)); }
}

TEST (StateRelay, ReadsAndWritesTheLayoutTheOtherProcessesUse)
{
    // Another process of the machine may run another deliverable's copy of this code.
    const auto passedOn = relayFixture ("passed-on-state.bin");
    const auto state = readText (juce::File (LUMORA_FIXTURES_DIR "/state/well-formed.txt"));

    const auto read = StateRelay::unwrap (passedOn);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->sender, 0x7f000001u);
    EXPECT_EQ (read->senderPort, 4030);
    EXPECT_EQ (read->datagram, state);
    EXPECT_EQ (StateRelay::wrap (0x7f000001, 4030, state), passedOn);
}

TEST (StateRelay, PassesOnTheSenderAndEveryByteOfTheDatagram)
{
    struct Case
    {
        platform::Ipv4Address sender;
        std::uint16_t port;
        std::string datagram;
    };
    const Case cases[] {
        { 0x7f000001, 4030, "{\"state\":[[1, 2]]}" },
        { 0xffffffff, 65535, "\xff\x00\x80 bytes after a zero\x00"s },
        { 0, 0, "" },
        { 0xc0a80114, 1, std::string (2047, 'x') },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.datagram.substr (0, 20));
        const auto relayed = StateRelay::wrap (c.sender, c.port, c.datagram);
        EXPECT_EQ (relayed.size(), StateRelay::headerSize + c.datagram.size());

        const auto read = StateRelay::unwrap (relayed);
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (read->sender, c.sender);
        EXPECT_EQ (read->senderPort, c.port);
        EXPECT_EQ (read->datagram, c.datagram);
    }
}

TEST (StateRelay, RefusesWhatWasNotPassedOn)
{
    const std::string cases[] {
        "",
        "LRCrelay",
        "LRCrelay\x7f\x00\x00\x01\x0f"s, // the port cut short
        relayFixture ("header-cut-short.bin"),
        "LRCRELAY\x7f\x00\x00\x01\x0f\xbe{}"s,
        "{\"state\":[[1, 2]]}", // a unit's own datagram
        std::string (StateRelay::subscription),
    };

    for (const auto& datagram : cases)
    {
        SCOPED_TRACE (datagram);
        EXPECT_FALSE (StateRelay::unwrap (datagram).has_value());
    }
}

TEST (RelaySubscribers, KeepsASubscriberUntilItHasNotRenewedForTheSubscriptionsLife)
{
    RelaySubscribers subscribers;
    const RelaySubscribers::Clock::time_point start {};

    ASSERT_TRUE (subscribers.renew (0x7f000001, 40000, start));
    EXPECT_EQ (subscribers.alive (start + 1900ms).size(), 1u);

    subscribers.renew (0x7f000001, 40000, start + 1500ms); // renewed, not added again
    ASSERT_EQ (subscribers.alive (start + 3400ms).size(), 1u);
    EXPECT_EQ (subscribers.alive (start + 3400ms).front().port, 40000);

    EXPECT_TRUE (subscribers.alive (start + 3600ms).empty());
}

TEST (RelaySubscribers, TakesOnlyLoopbackSendersAndNoMoreThanItsBound)
{
    RelaySubscribers subscribers;
    const RelaySubscribers::Clock::time_point start {};

    // Nothing is ever passed on to another machine.
    EXPECT_FALSE (subscribers.renew (0x0ac90102, 40000, start));
    EXPECT_FALSE (subscribers.renew (0x80000001, 40000, start));
    EXPECT_FALSE (subscribers.renew (0x7f000001, 0, start));
    EXPECT_TRUE (subscribers.renew (0x7f000002, 40000, start));

    for (std::uint16_t port = 1; subscribers.alive (start).size() < RelaySubscribers::maxSubscribers; ++port)
        ASSERT_TRUE (subscribers.renew (0x7f000001, port, start));

    EXPECT_FALSE (subscribers.renew (0x7f000001, 50000, start + 1s));
    EXPECT_TRUE (subscribers.renew (0x7f000002, 40000, start + 1s)); // a known one still renews

    // Those that stopped renewing make room.
    EXPECT_TRUE (subscribers.renew (0x7f000001, 50000, start + 2500ms));
    EXPECT_EQ (subscribers.alive (start + 2500ms).size(), 2u);
}

namespace
{
/** Another process of the machine that holds the port, played by a socket. */
struct ForeignHolder
{
    explicit ForeignHolder (std::uint16_t port) { bound = socket.bind (0, port); }

    /** The next subscription to the port: its sender's port, or nothing within the wait. */
    std::optional<std::uint16_t> awaitSubscription()
    {
        char buffer[256] {};
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline)
        {
            const auto got = socket.receiveFrom (buffer, sizeof (buffer), 100ms, {});
            if (got.result == platform::IoResult::done && std::string_view (buffer, got.size) == StateRelay::subscription
                && got.sender == StateRelay::loopback)
                return got.senderPort;
        }
        return std::nullopt;
    }

    platform::UdpSocket socket = platform::UdpSocket::create();
    bool bound = false;
};

constexpr platform::Ipv4Address farUnit = 0x0ac90102; // 10.201.1.2: a unit out on the network
}

LUMORA_THREADED_SUITE (StatePortRelay);

TEST (StatePortRelay, HearsThroughTheHolderOnlyWhatItPassesOnAndAsFromTheOriginalSender)
{
    const auto portNumber = lumora::test::freeUdpPort();
    ForeignHolder holder (portNumber);
    ASSERT_TRUE (holder.bound);

    const auto port = StatePort::forPort (portNumber);
    ASSERT_NE (port, nullptr);
    EXPECT_FALSE (port->holdsPort());
    const auto subscriber = holder.awaitSubscription();
    ASSERT_TRUE (subscriber.has_value());

    HandedState own, other;
    port->listen (farUnit, std::chrono::steady_clock::now() + patience, own.receiver());
    port->listen (farUnit + 1, std::chrono::steady_clock::now() + 300ms, other.receiver());

    // A passed-on datagram from anyone but the holder, and a bare one from the holder, are no state.
    auto forger = platform::UdpSocket::create();
    ASSERT_TRUE (forger.bind (StateRelay::loopback, 0));
    forger.sendTo (StateRelay::wrap (farUnit, 4030, "{forged}"), StateRelay::loopback, *subscriber);
    holder.socket.sendTo ("{bare}", StateRelay::loopback, *subscriber);
    holder.socket.sendTo (StateRelay::wrap (farUnit, 4030, "{\"state\":[[1, 2]]}\0tail"s), StateRelay::loopback, *subscriber);

    ASSERT_TRUE (lumora::test::waitUntil ([&]
                                          { return own.get().has_value() && other.get().has_value(); }));
    EXPECT_EQ (*own.get(), "{\"state\":[[1, 2]]}");
    EXPECT_EQ (*other.get(), "");
}

TEST (StatePortRelay, TheHolderPassesEveryDatagramOnToItsSubscribersAndStillHearsItself)
{
    const auto portNumber = lumora::test::freeUdpPort();
    const auto port = StatePort::forPort (portNumber);
    ASSERT_NE (port, nullptr);
    EXPECT_TRUE (port->holdsPort());

    auto subscriber = platform::UdpSocket::create();
    ASSERT_TRUE (subscriber.bind (StateRelay::loopback, 0));
    auto unit = platform::UdpSocket::create();
    ASSERT_TRUE (unit.bind (StateRelay::loopback, 0));

    HandedState own;
    port->listen (StateRelay::loopback, std::chrono::steady_clock::now() + patience, own.receiver());

    // The unit is none of this process's: the holder passes on what it receives, whoever sent it.
    std::optional<StateRelay::Relayed> relayed;
    char buffer[4096] {};
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (! relayed.has_value() && std::chrono::steady_clock::now() < deadline)
    {
        subscriber.sendTo (StateRelay::subscription, StateRelay::loopback, portNumber);
        unit.sendTo ("{\"state\":[[3, 4]]}", StateRelay::loopback, portNumber);

        const auto got = subscriber.receiveFrom (buffer, sizeof (buffer), 100ms, {});
        if (got.result != platform::IoResult::done)
            continue;

        EXPECT_EQ (got.sender, StateRelay::loopback);
        EXPECT_EQ (got.senderPort, portNumber);
        relayed = StateRelay::unwrap (std::string_view (buffer, got.size));
        ASSERT_TRUE (relayed.has_value());
    }

    ASSERT_TRUE (relayed.has_value()) << "nothing was passed on";
    EXPECT_EQ (relayed->sender, StateRelay::loopback);
    EXPECT_EQ (relayed->senderPort, unit.localPort());
    EXPECT_EQ (relayed->datagram, "{\"state\":[[3, 4]]}");

    ASSERT_TRUE (lumora::test::waitUntil ([&]
                                          { return own.get().has_value(); }));
    EXPECT_EQ (*own.get(), "{\"state\":[[3, 4]]}");
}

TEST (StatePortRelay, TakesThePortOverWhenItsHolderGoes)
{
    const auto portNumber = lumora::test::freeUdpPort();
    auto holder = std::make_unique<ForeignHolder> (portNumber);
    ASSERT_TRUE (holder->bound);

    const auto port = StatePort::forPort (portNumber);
    ASSERT_NE (port, nullptr);
    ASSERT_TRUE (holder->awaitSubscription().has_value());
    EXPECT_FALSE (port->holdsPort());

    holder.reset();
    ASSERT_TRUE (lumora::test::waitUntil ([&]
                                          { return port->holdsPort(); }));

    // The port is this process's now: a unit's datagram comes straight in.
    auto unit = platform::UdpSocket::create();
    ASSERT_TRUE (unit.bind (StateRelay::loopback, 0));
    HandedState own;
    port->listen (StateRelay::loopback, std::chrono::steady_clock::now() + patience, own.receiver());
    ASSERT_TRUE (lumora::test::waitUntil ([&]
                                          {
        unit.sendTo ("{\"state\":[[5, 6]]}", StateRelay::loopback, portNumber);
        return own.get().has_value(); }));
    EXPECT_EQ (*own.get(), "{\"state\":[[5, 6]]}");
}
