/*
 * Tests the relay's wire format and its bookkeeping with no sockets. StateRelay's wrap/unwrap,
 * subscription and answer functions are checked against stored fixture bytes, so any copy of this
 * code must produce and accept the same bytes. Each tag depends on the key, the link (port and
 * subscriber socket) and the session, so tests change one of these at a time, or flip single
 * bytes, and expect a refusal. RelaySubscribers and HolderContact get explicit time points instead
 * of the real clock, so expiry, renewal and the reported StateSilence can be checked at exact
 * offsets.
 */
#include "Globale module/Broadcast/StateRelay.h"
#include "Globale module/Broadcast/HolderContact.h"
#include "Globale module/Broadcast/RelaySubscribers.h"
#include "support/FastTests.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

LUMORA_FAST_TESTS;

using namespace lumora::test;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace
{
std::string relayFixture (const char* name) { return readText (juce::File (LUMORA_FIXTURES_DIR "/relay").getChildFile (name)); }

/** The key, session and link the fixtures were made with (an HMAC-SHA-256 of another tool's). */
struct FixtureKeys
{
    StateRelay::Key key {};
    StateRelay::Session session {};
    StateRelay::Link link { 4030, 40000 };

    // Fills the key with 0, 1, 2, … and the session with 0xa0, 0xa1, …; the .bin fixtures only
    // read back with exactly these bytes and the link 4030/40000.
    FixtureKeys()
    {
        std::iota (key.begin(), key.end(), std::uint8_t (0));
        std::iota (session.begin(), session.end(), std::uint8_t (0xa0));
    }
};

// Copies the units in the order given and counts them in unitCount. An empty list gives unitCount
// 0, which the too-many case then sets by hand.
StateRelay::Subscription subscriptionOf (const StateRelay::Session& session, std::initializer_list<platform::Ipv4Address> units)
{
    StateRelay::Subscription subscription;
    subscription.session = session;
    for (const auto unit : units)
        subscription.units[subscription.unitCount++] = unit;
    return subscription;
}

constexpr platform::Ipv4Address farUnit = 0x0ac90102; // 10.201.1.2
}

TEST (StateRelay, ReadsAndWritesTheLayoutTheOtherProcessesUse)
{
    // Another process of the machine may run another deliverable's copy of this code.
    const FixtureKeys fixture;
    const auto state = readText (juce::File (LUMORA_FIXTURES_DIR "/state/well-formed.txt"));

    // Checks both directions. Reading the fixture gives sender loopback, port 4030 and the
    // well-formed state, and wrapping those same values must give the fixture byte for byte.
    const auto passedOn = relayFixture ("passed-on-state.bin");
    const auto read = StateRelay::unwrap (fixture.key, fixture.link, fixture.session, passedOn);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->sender, StateRelay::loopback);
    EXPECT_EQ (read->senderPort, 4030);
    EXPECT_EQ (read->datagram, state);
    EXPECT_EQ (StateRelay::wrap (fixture.key, fixture.link, fixture.session, StateRelay::loopback, 4030, state), passedOn);

    // The fixture was made with farUnit then loopback, so writing that session with the same units
    // in the same order must reproduce it.
    const auto subscription = subscriptionOf (fixture.session, { farUnit, StateRelay::loopback });
    const auto readSubscription = StateRelay::readSubscription (fixture.key, fixture.link, relayFixture ("subscription.bin"));
    ASSERT_TRUE (readSubscription.has_value());
    EXPECT_EQ (readSubscription->session, fixture.session);
    ASSERT_EQ (readSubscription->unitCount, 2u);
    EXPECT_TRUE (readSubscription->wants (farUnit));
    EXPECT_TRUE (readSubscription->wants (StateRelay::loopback));
    // A unit that the subscription does not list is not wanted, even a neighbouring address.
    EXPECT_FALSE (readSubscription->wants (farUnit + 1));
    EXPECT_EQ (StateRelay::writeSubscription (fixture.key, fixture.link, subscription), relayFixture ("subscription.bin"));

    // Answers carry the session too, so reading needs the subscriber's session as well as key and
    // link.
    EXPECT_EQ (StateRelay::readAnswer (fixture.key, fixture.link, fixture.session, relayFixture ("answer-full.bin")), StateRelay::Answer::full);
    EXPECT_EQ (StateRelay::writeAnswer (fixture.key, fixture.link, fixture.session, StateRelay::Answer::full), relayFixture ("answer-full.bin"));
}

TEST (StateRelay, PassesOnTheSenderAndEveryByteOfTheDatagram)
{
    const FixtureKeys fixture;
    struct Case
    {
        platform::Ipv4Address sender;
        std::uint16_t port;
        std::string datagram;
    };
    // Covers the extremes: the highest address and port, raw 0xff/0x00/0x80 bytes with zeros
    // inside (the s suffix keeps the bytes after the first zero), an empty datagram, and 2047
    // bytes.
    const Case cases[] {
        { 0x7f000001, 4030, "{\"state\":[[1, 2]]}" },
        { 0xffffffff, 65535, "\xff\x00\x80 bytes after a zero\x00"s },
        { 0, 0, "" },
        { 0xc0a80114, 1, std::string (2047, 'x') },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.datagram.substr (0, 20));
        const auto relayed = StateRelay::wrap (fixture.key, fixture.link, fixture.session, c.sender, c.port, c.datagram);
        // The output is a fixed header plus the payload unchanged in length. For 2047 'x' bytes it
        // is exactly passedOnHeaderSize + 2047, and for the empty case the header alone.
        EXPECT_EQ (relayed.size(), StateRelay::passedOnHeaderSize + c.datagram.size());

        const auto read = StateRelay::unwrap (fixture.key, fixture.link, fixture.session, relayed);
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (read->sender, c.sender);
        EXPECT_EQ (read->senderPort, c.port);
        EXPECT_EQ (read->datagram, c.datagram);
    }
}

TEST (StateRelay, BelievesOnlyWhatTheUsersKeyTaggedForThisPortAndSubscriber)
{
    const FixtureKeys fixture;
    const auto passedOn = relayFixture ("passed-on-state.bin");
    const auto subscription = relayFixture ("subscription.bin");
    const auto answer = relayFixture ("answer-full.bin");

    // Each stranger differs in one part only: the last key byte, port 4031 for 4030, subscriber
    // socket 40001 for 40000, or the first session byte.
    auto otherKey = fixture.key;
    otherKey[31] ^= 1;
    auto otherSession = fixture.session;
    otherSession[0] ^= 1;
    const StateRelay::Link otherPort { 4031, 40000 }, otherSubscriber { 4030, 40001 };

    struct Case
    {
        const char* what;
        StateRelay::Key key;
        StateRelay::Link link;
        StateRelay::Session session;
    };
    const Case strangers[] {
        { "another user's key", otherKey, fixture.link, fixture.session },
        { "another port", fixture.key, otherPort, fixture.session },
        { "another subscriber's socket", fixture.key, otherSubscriber, fixture.session },
        { "another subscriber's session", fixture.key, fixture.link, otherSession },
    };
    for (const auto& c : strangers)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (StateRelay::unwrap (c.key, c.link, c.session, passedOn).has_value());
        EXPECT_FALSE (StateRelay::readAnswer (c.key, c.link, c.session, answer).has_value());
        if (c.session == fixture.session) // a subscription names its own session
        {
            // readSubscription takes no session, so only the three cases that keep the fixture's
            // session are tried here.
            EXPECT_FALSE (StateRelay::readSubscription (c.key, c.link, subscription).has_value());
        }
    }

    // A forger that changes any byte, a value or the mark included, is refused.
    for (size_t at = 0; at < passedOn.size(); ++at)
    {
        // Flips the low bit of each byte in turn, from the first header byte to the last payload
        // byte; every single change must be refused.
        auto forged = passedOn;
        forged[at] = static_cast<char> (forged[at] ^ 0x01);
        EXPECT_FALSE (StateRelay::unwrap (fixture.key, fixture.link, fixture.session, forged).has_value()) << "byte " << at;
    }

    // Inputs shorter than a full passed-on header: empty, a short literal, a cut-short fixture and
    // the real header minus one byte. None may be read as state or as a subscription.
    const std::string cutShort[] { "", "LRCpass2", relayFixture ("header-cut-short.bin"), passedOn.substr (0, StateRelay::passedOnHeaderSize - 1) };
    for (const auto& datagram : cutShort)
    {
        SCOPED_TRACE (datagram.size());
        EXPECT_FALSE (StateRelay::unwrap (fixture.key, fixture.link, fixture.session, datagram).has_value());
        EXPECT_FALSE (StateRelay::readSubscription (fixture.key, fixture.link, datagram).has_value());
    }

    // A subscription that names more units than it may, though tagged, is no subscription.
    auto tooMany = subscriptionOf (fixture.session, {});
    // Exactly maxUnits units is still readable, which shows the limit is inclusive.
    tooMany.unitCount = StateRelay::maxUnits;
    const auto written = StateRelay::writeSubscription (fixture.key, fixture.link, tooMany);
    ASSERT_TRUE (StateRelay::readSubscription (fixture.key, fixture.link, written).has_value());
    auto longer = written;
    // The byte after magic, tag and session is where this layout keeps the unit count. It is
    // raised to maxUnits + 1, and four zero bytes are appended to make room for one more address.
    longer[StateRelay::magicSize + StateRelay::tagSize + fixture.session.size()] = static_cast<char> (StateRelay::maxUnits + 1);
    longer.append (4, '\0');
    EXPECT_FALSE (StateRelay::readSubscription (fixture.key, fixture.link, longer).has_value());
}

TEST (StateRelay, TellsItsOwnMessagesOfEveryLayoutFromAUnitsState)
{
    // Every relay layout counts as a relay message, including the refusal, the older layout and
    // the plain subscribe text. A unit's JSON state, an empty datagram and the three-letter prefix
    // alone do not.
    const std::pair<std::string, bool> cases[] {
        { relayFixture ("passed-on-state.bin"), true },
        { relayFixture ("subscription.bin"), true },
        { relayFixture ("answer-full.bin"), true },
        { std::string (StateRelay::refusal), true },
        { relayFixture ("older-layout-passed-on.bin"), true },
        { "LumoraRC state relay: subscribe", true },
        { "{\"state\":[[1, 2]]}", false },
        { "", false },
        { "LRC", false },
    };

    for (const auto& [datagram, isRelay] : cases)
    {
        SCOPED_TRACE (datagram.substr (0, 12));
        EXPECT_EQ (StateRelay::isRelayMessage (datagram), isRelay);
    }
}

TEST (RelaySubscribers, KeepsASubscriberWithItsUnitsUntilItHasNotRenewedForTheSubscriptionsLife)
{
    RelaySubscribers subscribers;
    const RelaySubscribers::Clock::time_point start {};
    const StateRelay::Session session {};

    ASSERT_TRUE (subscribers.renew (0x7f000001, 40000, subscriptionOf (session, { farUnit }), start));
    EXPECT_EQ (subscribers.alive (start + 1900ms).size(), 1u);

    // Renewed, not added again; the renewal names the units wanted now.
    subscribers.renew (0x7f000001, 40000, subscriptionOf (session, { farUnit + 1 }), start + 1500ms);
    // Timeline: renewed at 1500 ms, the entry is alive at 3400 ms (1900 ms later) and gone at 3600
    // ms (2100 ms later). So a subscription lives more than 1900 ms and at most 2100 ms.
    ASSERT_EQ (subscribers.alive (start + 3400ms).size(), 1u);
    // The renewal replaced the unit list rather than adding to it: farUnit + 1 is wanted and
    // farUnit no longer is.
    const auto& renewed = subscribers.alive (start + 3400ms).front();
    EXPECT_EQ (renewed.port, 40000);
    EXPECT_TRUE (renewed.subscription.wants (farUnit + 1));
    EXPECT_FALSE (renewed.subscription.wants (farUnit));

    EXPECT_TRUE (subscribers.alive (start + 3600ms).empty());
}

TEST (RelaySubscribers, TakesOnlyLoopbackSendersAndNoMoreThanItsBound)
{
    RelaySubscribers subscribers;
    const RelaySubscribers::Clock::time_point start {};
    const auto subscription = subscriptionOf ({}, { farUnit });

    // Nothing is ever passed on to another machine.
    EXPECT_FALSE (subscribers.renew (0x0ac90102, 40000, subscription, start));
    EXPECT_FALSE (subscribers.renew (0x80000001, 40000, subscription, start));
    EXPECT_FALSE (subscribers.renew (0x7f000001, 0, subscription, start));
    EXPECT_TRUE (subscribers.renew (0x7f000002, 40000, subscription, start));

    for (std::uint16_t port = 1; subscribers.alive (start).size() < RelaySubscribers::maxSubscribers; ++port)
        ASSERT_TRUE (subscribers.renew (0x7f000001, port, subscription, start));

    // When full, a newcomer is refused, but an address and port already held can still renew.
    EXPECT_FALSE (subscribers.renew (0x7f000001, 50000, subscription, start + 1s));
    EXPECT_TRUE (subscribers.renew (0x7f000002, 40000, subscription, start + 1s)); // a known one still renews

    // Those that stopped renewing make room.
    EXPECT_TRUE (subscribers.renew (0x7f000001, 50000, subscription, start + 2500ms));
    EXPECT_EQ (subscribers.alive (start + 2500ms).size(), 2u);
}

TEST (HolderContact, TellsWhatKeepsTheDatagramsAwayFromWhatTheHolderSentLast)
{
    using Answer = StateRelay::Answer;
    const HolderContact::Clock::time_point start { 1h };
    // One ms past answerLife, so an answer given at 0 has lapsed when asked about at quiet.
    const auto quiet = HolderContact::answerLife + 1ms;

    struct Event
    {
        std::chrono::milliseconds at;
        enum
        {
            answered,
            passedOn,
            forged
        } kind;
        Answer answer = Answer::taken;
    };
    struct Case
    {
        const char* what;
        std::vector<Event> events;
        std::chrono::milliseconds askedAt;
        StateSilence expected;
    };
    // The last event decides. An answer after a forgery restores trust, and a forgery after a
    // lapsed answer means the holder is not believed. Full followed by taken gives nothingArrives.
    const Case cases[] {
        { "nothing ever came: another program holds the port", {}, 2s, StateSilence::portHeldByAnotherProgram },
        { "the holder takes the subscription", { { 0ms, Event::answered } }, 1s, StateSilence::nothingArrives },
        { "it passes datagrams on", { { 0ms, Event::passedOn } }, 1s, StateSilence::nothingArrives },
        { "it has no room", { { 0ms, Event::answered, Answer::full } }, 1s, StateSilence::portHolderFull },
        { "it took us later", { { 0ms, Event::answered, Answer::full }, { 500ms, Event::answered } }, 1s, StateSilence::nothingArrives },
        { "a holder that forges", { { 0ms, Event::forged } }, 1s, StateSilence::portHolderNotBelieved },
        { "it answered, then stopped", { { 0ms, Event::answered } }, quiet, StateSilence::portHolderSilent },
        { "it answered, then a forger took the port", { { 0ms, Event::answered }, { quiet, Event::forged } }, quiet + 1ms, StateSilence::portHolderNotBelieved },
        { "forged once, then our own holder came", { { 0ms, Event::forged }, { 100ms, Event::answered } }, 200ms, StateSilence::nothingArrives },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HolderContact contact;
        // Events are applied in the order listed. A forgery goes to notBelieved; an answer passes
        // its Answer to believed, and a passed-on datagram passes nullopt.
        for (const auto& event : c.events)
        {
            if (event.kind == Event::forged)
                contact.notBelieved (start + event.at);
            else
                contact.believed (start + event.at, event.kind == Event::answered ? std::optional<Answer> (event.answer) : std::nullopt);
        }
        // Each case asks once, at its own offset from start, on a fresh contact.
        EXPECT_EQ (contact.silence (start + c.askedAt), c.expected);
    }
}
