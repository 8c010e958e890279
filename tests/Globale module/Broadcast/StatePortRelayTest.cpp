#include "Globale module/Broadcast/StatePort.h"
#include "Globale module/Broadcast/StateRelay.h"
#include "support/HandedState.h"
#include "support/LoopbackUnit.h"
#include "support/ThreadedSuite.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace lumora::test;
using namespace std::chrono_literals;
using namespace std::string_literals;

// A state port in a process that holds the port and passes its datagrams on, or in one that hears
// the port through another process; the other process is played by a socket of the test.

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
