#include "Globale module/Broadcast/RelayKey.h"
#include "Globale module/Broadcast/StatePort.h"
#include "Globale module/Broadcast/StateRelay.h"
#include "support/HandedState.h"
#include "support/LoopbackUnit.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

using namespace lumora::test;
using namespace std::chrono_literals;
using namespace std::string_literals;

// A state port in a process that holds the port and passes its datagrams on, or in one that hears
// the port through another process; the other processes are played by sockets of the test, with
// the user's key (the user's own processes) or without it (anybody else's programs).

namespace
{
using Clock = std::chrono::steady_clock;

constexpr platform::Ipv4Address farUnit = 0x0ac90102; // 10.201.1.2: a unit out on the network

StateRelay::Key usersKey()
{
    const auto file = RelayKey::file();
    const auto key = file.has_value() ? RelayKey::load (*file) : std::nullopt;
    EXPECT_TRUE (key.has_value()) << "no key for the relay";
    return key.value_or (StateRelay::Key {});
}

StateRelay::Key someoneElsesKey()
{
    StateRelay::Key key {};
    std::iota (key.begin(), key.end(), std::uint8_t (7));
    return key;
}

struct Received
{
    std::string datagram;
    platform::Ipv4Address sender = 0;
    std::uint16_t senderPort = 0;
};

/** The next datagram on the socket within the wait. */
std::optional<Received> receiveOne (platform::UdpSocket& socket, std::chrono::milliseconds wait = 200ms)
{
    char buffer[4096] {};
    const auto got = socket.receiveFrom (buffer, sizeof (buffer), wait, {});
    if (got.result != platform::IoResult::done)
        return std::nullopt;
    return Received { std::string (buffer, got.size), got.sender, got.senderPort };
}

/** Another process of the machine that holds the port, played by a socket: one of the user's own
    when it has the user's key. */
struct OtherHolder
{
    OtherHolder (std::uint16_t portToHold, StateRelay::Key keyToUse)
        : port (portToHold), key (keyToUse)
    {
        bound = socket.bind (0, port);
    }

    /** The next subscription to the port that the key confirms, with its sender's port. */
    std::optional<std::pair<StateRelay::Subscription, std::uint16_t>> awaitSubscription()
    {
        const auto deadline = Clock::now() + patience;
        while (Clock::now() < deadline)
        {
            const auto got = receiveOne (socket);
            if (! got.has_value() || got->sender != StateRelay::loopback)
                continue;
            if (const auto subscription = StateRelay::readSubscription (key, { port, got->senderPort }, got->datagram))
                return std::make_pair (*subscription, got->senderPort);
        }
        return std::nullopt;
    }

    std::uint16_t port;
    StateRelay::Key key;
    platform::UdpSocket socket = platform::UdpSocket::create();
    bool bound = false;
};

/** A process of the user's that subscribes to the port, played by a socket. */
struct OwnSubscriber
{
    explicit OwnSubscriber (std::uint16_t portToHear, std::initializer_list<platform::Ipv4Address> units)
        : port (portToHear)
    {
        socket.bind (StateRelay::loopback, 0);
        subscription.session[0] = 0x5a;
        for (const auto unit : units)
            subscription.units[subscription.unitCount++] = unit;
    }

    StateRelay::Link link() const { return { port, socket.localPort() }; }

    void subscribe() { socket.sendTo (StateRelay::writeSubscription (key, link(), subscription), StateRelay::loopback, port); }

    std::uint16_t port;
    StateRelay::Key key = usersKey();
    StateRelay::Subscription subscription;
    platform::UdpSocket socket = platform::UdpSocket::create();
};

/** A unit on loopback that sends its state to the port. */
struct LoopbackStateUnit
{
    explicit LoopbackStateUnit (std::uint16_t portToSendTo)
        : port (portToSendTo)
    {
        bound = socket.bind (StateRelay::loopback, 0);
    }

    void send (std::string_view state) { socket.sendTo (state, StateRelay::loopback, port); }

    std::uint16_t port;
    platform::UdpSocket socket = platform::UdpSocket::create();
    bool bound = false;
};

/** A port this process holds, and a unit on loopback that sends its state to it. */
struct PortHeldHere
{
    bool ready() const { return port != nullptr && port->holdsPort() && unit.bound; }

    std::uint16_t number = lumora::test::freeUdpPort();
    std::shared_ptr<StatePort> port = StatePort::forPort (number);
    LoopbackStateUnit unit { number };
};

bool silenceBecomes (const StatePort& port, StateSilence silence)
{
    return lumora::test::waitUntil ([&]
                                    { return port.silenceCause() == silence; });
}
}

LUMORA_THREADED_SUITE (StatePortRelay);

TEST (StatePortRelay, HearsThroughItsOwnHolderOnlyWhatItPassesOnAndAsFromTheOriginalSender)
{
    const auto portNumber = lumora::test::freeUdpPort();
    OtherHolder holder (portNumber, usersKey());
    ASSERT_TRUE (holder.bound);

    const auto port = StatePort::forPort (portNumber);
    ASSERT_NE (port, nullptr);
    EXPECT_FALSE (port->holdsPort());

    // The subscription names the units the listens ask for.
    HandedState own, other;
    port->listen (farUnit, Clock::now() + patience, own.receiver());
    port->listen (farUnit + 1, Clock::now() + 300ms, other.receiver());
    std::optional<std::pair<StateRelay::Subscription, std::uint16_t>> subscribed;
    ASSERT_TRUE (lumora::test::waitUntil ([&]
                                          {
        subscribed = holder.awaitSubscription();
        return subscribed.has_value() && subscribed->first.wants (farUnit) && subscribed->first.wants (farUnit + 1); }));
    const auto& [subscription, subscriberPort] = *subscribed;
    const StateRelay::Link link { portNumber, subscriberPort };

    // A tagged datagram from anyone but the holder, a bare one and a wrongly tagged one from the
    // holder, are no state.
    auto forger = platform::UdpSocket::create();
    ASSERT_TRUE (forger.bind (StateRelay::loopback, 0));
    forger.sendTo (StateRelay::wrap (holder.key, link, subscription.session, farUnit, 4030, "{forged}"), StateRelay::loopback, subscriberPort);
    holder.socket.sendTo ("{bare}", StateRelay::loopback, subscriberPort);
    holder.socket.sendTo (StateRelay::wrap (someoneElsesKey(), link, subscription.session, farUnit, 4030, "{forged}"), StateRelay::loopback, subscriberPort);
    holder.socket.sendTo (StateRelay::wrap (holder.key, link, subscription.session, farUnit, 4030, "{\"state\":[[1, 2]]}\0tail"s), StateRelay::loopback, subscriberPort);

    ASSERT_TRUE (lumora::test::waitUntil ([&]
                                          { return own.get().has_value() && other.get().has_value(); }));
    EXPECT_EQ (*own.get(), "{\"state\":[[1, 2]]}");
    EXPECT_EQ (*other.get(), "");
    EXPECT_TRUE (silenceBecomes (*port, StateSilence::nothingArrives)) << "a holder that passes state on is believed";
}

TEST (StatePortRelay, NeverBelievesAStrangerThatHoldsThePortAndSaysWhy)
{
    const auto portNumber = lumora::test::freeUdpPort();
    const auto genuine = readText (juce::File (LUMORA_FIXTURES_DIR "/state/well-formed.txt"));

    // A program of anybody's that holds the port and sends nothing: another program.
    OtherHolder stranger (portNumber, someoneElsesKey());
    ASSERT_TRUE (stranger.bound);
    const auto port = StatePort::forPort (portNumber);
    ASSERT_NE (port, nullptr);
    HandedState first;
    port->listen (farUnit, Clock::now() + 300ms, first.receiver());
    ASSERT_TRUE (lumora::test::waitUntil ([&]
                                          { return first.get().has_value(); }));
    EXPECT_TRUE (silenceBecomes (*port, StateSilence::portHeldByAnotherProgram));

    // Now it passes the unit's state on, forged in every way it can: in the layout of the relay
    // before, tagged with a key of its own, or replaying a tag of another port and session.
    const auto subscriberPort = [&]
    {
        const auto got = receiveOne (stranger.socket, patience);
        return got.has_value() ? got->senderPort : std::uint16_t (0);
    }();
    ASSERT_NE (subscriberPort, 0);
    auto forged = genuine;
    forged.replace (forged.find ("[[") + 2, 2, "99");
    StateRelay::Session anotherSession {};
    const std::string forgeries[] {
        "LRCrelay\x0a\xc9\x01\x02\x0f\xbe"s + forged,
        StateRelay::wrap (stranger.key, { portNumber, subscriberPort }, {}, farUnit, 4030, forged),
        StateRelay::wrap (usersKey(), { static_cast<std::uint16_t> (portNumber + 1), subscriberPort }, anotherSession, farUnit, 4030, forged),
        StateRelay::writeAnswer (stranger.key, { portNumber, subscriberPort }, {}, StateRelay::Answer::taken),
    };

    std::vector<std::unique_ptr<HandedState>> heard;
    const auto end = Clock::now() + 1s;
    while (Clock::now() < end)
    {
        heard.push_back (std::make_unique<HandedState>());
        port->listen (farUnit, Clock::now() + 50ms, heard.back()->receiver());
        for (const auto& forgery : forgeries)
            stranger.socket.sendTo (forgery, StateRelay::loopback, subscriberPort);
        lumora::test::waitUntil ([&]
                                 { return heard.back()->get().has_value(); });
    }

    for (const auto& state : heard)
        ASSERT_EQ (state->get().value_or ("(nothing)"), "") << "took a forged state for the unit's";
    EXPECT_TRUE (silenceBecomes (*port, StateSilence::portHolderNotBelieved));
}

TEST (StatePortRelay, ForeignSubscriptionsNeitherTakeAPlaceNorHearTheUnit)
{
    PortHeldHere held;
    ASSERT_TRUE (held.ready());
    const auto portNumber = held.number;
    auto& unit = held.unit;

    // One program with more sockets than the holder has places, each subscribing as it can: in the
    // layout before, with a key of its own, or with a subscription of the user's taken for another
    // socket of the port.
    OwnSubscriber taggedForAnother (portNumber, { StateRelay::loopback });
    std::vector<platform::UdpSocket> strangers;
    const auto subscribeAll = [&]
    {
        for (auto& stranger : strangers)
        {
            const StateRelay::Link link { portNumber, stranger.localPort() };
            StateRelay::Subscription subscription;
            subscription.units[subscription.unitCount++] = StateRelay::loopback;
            stranger.sendTo ("LumoraRC state relay: subscribe", StateRelay::loopback, portNumber);
            stranger.sendTo (StateRelay::writeSubscription (someoneElsesKey(), link, subscription), StateRelay::loopback, portNumber);
            stranger.sendTo (StateRelay::writeSubscription (taggedForAnother.key, taggedForAnother.link(), taggedForAnother.subscription), StateRelay::loopback, portNumber);
        }
    };
    for (size_t i = 0; i < RelaySubscribers::maxSubscribers + 8; ++i)
    {
        strangers.push_back (platform::UdpSocket::create());
        ASSERT_TRUE (strangers.back().bind (StateRelay::loopback, 0));
    }
    subscribeAll();

    // One of the user's processes still gets its place, and its unit's datagrams, tagged for it.
    OwnSubscriber own (portNumber, { StateRelay::loopback });
    std::optional<StateRelay::Answer> answer;
    std::optional<StateRelay::Relayed> relayed;
    const auto deadline = Clock::now() + patience;
    while (! (answer.has_value() && relayed.has_value()) && Clock::now() < deadline)
    {
        subscribeAll();
        own.subscribe();
        unit.send ("{\"state\":[[3, 4]]}");
        while (const auto got = receiveOne (own.socket, 50ms))
        {
            EXPECT_EQ (got->senderPort, portNumber);
            if (const auto a = StateRelay::readAnswer (own.key, own.link(), own.subscription.session, got->datagram))
                answer = a;
            else if (const auto r = StateRelay::unwrap (own.key, own.link(), own.subscription.session, got->datagram))
                relayed = StateRelay::Relayed { r->sender, r->senderPort, {} };
            else
                ADD_FAILURE() << "not tagged for this subscriber";
        }
    }
    EXPECT_EQ (answer, StateRelay::Answer::taken);
    ASSERT_TRUE (relayed.has_value()) << "the user's own process was not passed its unit's state";
    EXPECT_EQ (relayed->senderPort, unit.socket.localPort());

    // The strangers got refusals, never the unit's state.
    for (auto& stranger : strangers)
        while (const auto got = receiveOne (stranger, 0ms))
            EXPECT_EQ (got->datagram, StateRelay::refusal);
}

TEST (StatePortRelay, PassesOnEachSubscriberOnlyItsOwnUnitsDatagrams)
{
    PortHeldHere held;
    ASSERT_TRUE (held.ready());
    const auto portNumber = held.number;
    auto& unit = held.unit;
    OwnSubscriber wantsFirst (portNumber, { StateRelay::loopback }), wantsNone (portNumber, { farUnit });

    // The holder still hears its own unit.
    HandedState own;
    held.port->listen (StateRelay::loopback, Clock::now() + patience, own.receiver());

    int passedToFirst = 0;
    const auto deadline = Clock::now() + patience;
    while (passedToFirst < 5 && Clock::now() < deadline)
    {
        wantsFirst.subscribe();
        wantsNone.subscribe();
        unit.send ("{\"state\":[[3, 4]]}");

        while (const auto got = receiveOne (wantsFirst.socket, 50ms))
            if (const auto relayed = StateRelay::unwrap (wantsFirst.key, wantsFirst.link(), wantsFirst.subscription.session, got->datagram))
            {
                EXPECT_EQ (relayed->sender, StateRelay::loopback);
                EXPECT_EQ (relayed->datagram, "{\"state\":[[3, 4]]}");
                ++passedToFirst;
            }

        while (const auto got = receiveOne (wantsNone.socket, 0ms))
            EXPECT_TRUE (StateRelay::readAnswer (wantsNone.key, wantsNone.link(), wantsNone.subscription.session, got->datagram).has_value())
                << "passed a datagram of a unit it did not ask for";
    }
    EXPECT_GE (passedToFirst, 5);

    ASSERT_TRUE (lumora::test::waitUntil ([&]
                                          { return own.get().has_value(); }));
    EXPECT_EQ (*own.get(), "{\"state\":[[3, 4]]}");
}

TEST (StatePortRelay, KnowsWhenItsOwnHolderHasNoRoomOrStopsAnswering)
{
    const auto portNumber = lumora::test::freeUdpPort();
    OtherHolder holder (portNumber, usersKey());
    ASSERT_TRUE (holder.bound);
    const auto port = StatePort::forPort (portNumber);
    ASSERT_NE (port, nullptr);

    HandedState first;
    port->listen (farUnit, Clock::now() + 50ms, first.receiver());
    const auto answerEach = [&] (StateRelay::Answer answer, std::chrono::milliseconds during)
    {
        const auto end = Clock::now() + during;
        while (Clock::now() < end)
            if (const auto got = receiveOne (holder.socket, 50ms))
                if (const auto subscription = StateRelay::readSubscription (holder.key, { portNumber, got->senderPort }, got->datagram))
                    holder.socket.sendTo (StateRelay::writeAnswer (holder.key, { portNumber, got->senderPort }, subscription->session, answer), StateRelay::loopback, got->senderPort);
    };

    answerEach (StateRelay::Answer::full, 1s);
    EXPECT_TRUE (silenceBecomes (*port, StateSilence::portHolderFull));

    answerEach (StateRelay::Answer::taken, 1s);
    EXPECT_TRUE (silenceBecomes (*port, StateSilence::nothingArrives));

    // A host stopped in a debugger holds the port and answers nothing.
    EXPECT_TRUE (silenceBecomes (*port, StateSilence::portHolderSilent));
    EXPECT_FALSE (port->holdsPort());
}

TEST (StatePortRelay, TakesThePortOverWhenItsHolderGoes)
{
    const auto portNumber = lumora::test::freeUdpPort();
    auto holder = std::make_unique<OtherHolder> (portNumber, usersKey());
    ASSERT_TRUE (holder->bound);

    const auto port = StatePort::forPort (portNumber);
    ASSERT_NE (port, nullptr);
    ASSERT_TRUE (holder->awaitSubscription().has_value());
    EXPECT_FALSE (port->holdsPort());

    holder.reset();
    ASSERT_TRUE (lumora::test::waitUntil ([&]
                                          { return port->holdsPort(); }));

    // The port is this process's now: a unit's datagram comes straight in.
    LoopbackStateUnit unit (portNumber);
    ASSERT_TRUE (unit.bound);
    HandedState own;
    port->listen (StateRelay::loopback, Clock::now() + patience, own.receiver());
    ASSERT_TRUE (lumora::test::waitUntil ([&]
                                          {
        unit.send ("{\"state\":[[5, 6]]}");
        return own.get().has_value(); }));
    EXPECT_EQ (*own.get(), "{\"state\":[[5, 6]]}");
    EXPECT_EQ (port->silenceCause(), StateSilence::nothingArrives);
}
