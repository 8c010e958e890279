#include "Globale module/Broadcast/StateRelay.h"
#include "Globale module/Broadcast/RelaySubscribers.h"
#include "support/FastTests.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

LUMORA_FAST_TESTS;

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
