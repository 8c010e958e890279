/*
 * Checks the discovery helpers without any network: the request's exact bytes, how an answer
 * datagram yields a name and an accepted flag, and which IPv4 targets a list of interfaces turns
 * into.
 */
#include "Globale module/Broadcast/DiscoveryAnswer.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

#include <string>

LUMORA_FAST_TESTS;

using namespace std::string_literals;

TEST (DiscoveryAnswer, TheRequestIsSeventeenBytesWithoutTerminator)
{
    EXPECT_EQ (DiscoveryAnswer::request.size(), 17u);
    EXPECT_EQ (std::string (DiscoveryAnswer::request), "Ciao Mac ist hier");
}

TEST (DiscoveryAnswer, TakesTheFirstQuotedValueAfterTheFirstColonAndLooksForTheProduct)
{
    struct Case
    {
        std::string datagram;
        std::string name;
        bool accepted;
    };

    // Each case pins one rule of parse. The name is the first quoted value after the first colon,
    // or the rest from the colon when no quote follows, and an unterminated quote runs to the end.
    // A zero byte ends the text. Acceptance needs only the product string, in its case, somewhere
    // in the datagram, so an empty name can still be accepted.
    const Case cases[] {
        { R"({"serial": "LUMORARC0042"})", "LUMORARC0042", true },
        { R"(serial: "SN-LUMORARC-7", "x")", "SN-LUMORARC-7", true },
        { R"(serial: "OTHER-7", "LUMORARC")", "OTHER-7", true }, // found behind the name
        { R"(serial: "OTHER-7", "other")", "OTHER-7", false },
        { R"(serial: "lumorarc-7")", "lumorarc-7", false }, // capitals only
        { R"(no colon "LUMORARC")", "", false },
        { "serial: LUMORARC without quotes", ": LUMORARC without quotes", true }, // the colon stays
        { R"(serial: "LUMORARC-unterminated)", "LUMORARC-unterminated", true },
        { "serial: \"LUMO\0RARC\""s, "LUMO", false }, // the text ends at a zero byte
        { "\0serial: \"LUMORARC\""s, "", false },
        { "", "", false },
        { R"(a: "" "LUMORARC")", "", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.datagram);
        const auto answer = DiscoveryAnswer::parse (c.datagram, "LUMORARC");
        EXPECT_EQ (std::string (answer.name), c.name);
        EXPECT_EQ (answer.accepted, c.accepted);
    }
}

TEST (DiscoveryAnswer, SendsOnEveryAdapterInterfaceButLoopbackAndDownOnes)
{
    using platform::InterfaceAddress;
    const std::vector<InterfaceAddress> interfaces {
        { "lo", 0x7f000001, 0xff000000, false, true, true },
        { "s1", 0x0ac90101, 0xffffff00, true, false, true }, // 10.201.1.1/24
        { "down", 0x0ac90301, 0xffffff00, true, false, false },
        { "tun0", 0x0a080005, 0xffff0000, false, false, true }, // no broadcast: the network address
        { "s2", 0xc0a80114, 0xfffffff0, true, false, true }, // 192.168.1.20/28
    };

    const std::vector<platform::Ipv4Address> expected { 0x0ac901ff, 0x0a080000, 0xc0a8011f };
    EXPECT_EQ (DiscoveryAnswer::broadcastTargets (interfaces), expected);
}
