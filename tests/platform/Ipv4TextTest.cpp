/*
 * Pins down the text form of IPv4 addresses. By default the parser accepts nothing but four plain
 * decimal fields. An opt-in mode reads zero-padded fields, as the address entry produces them, as
 * decimal. Formatting writes the shortest decimal form, which parses back to the same value.
 */
#include "platform/Sockets.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

#include <optional>

LUMORA_FAST_TESTS;

TEST (Ipv4Text, AcceptsOnlyStrictDottedDecimal)
{
    const std::pair<std::string_view, std::optional<platform::Ipv4Address>> cases[] {
        { "10.0.0.7", 0x0a000007 },
        { "255.255.255.255", 0xffffffff },
        { "0.0.0.0", 0 },
        { "192.168.1.20", 0xc0a80114 },
        { "", std::nullopt },
        { "10.0.0", std::nullopt },
        { "10.0.0.7.1", std::nullopt },
        { "10.0.0.256", std::nullopt },
        { "10.0.0.07", std::nullopt }, // leading zeros read as octal elsewhere
        { "10.0.0.0007", std::nullopt },
        { " 10.0.0.7", std::nullopt },
        { "10.0.0.7 ", std::nullopt },
        { "10.0.0.7\n", std::nullopt },
        { "10..0.7", std::nullopt },
        { "+10.0.0.7", std::nullopt },
        { "10.0.0.-7", std::nullopt },
        { "0x0a.0.0.7", std::nullopt },
        { "167772167", std::nullopt },
        { "10.0.0.", std::nullopt },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        // Without a mode the parser is the strict one.
        EXPECT_EQ (platform::parseIpv4 (text), expected);
    }
}

// Padding is read as decimal, but each field still takes at most three digits and a value up to
// 255.
TEST (Ipv4Text, ReadsTypedAddressesWithLeadingZerosAsDecimal)
{
    // The address entry's four fields take three digits each: "001" is typed for 1.
    const std::pair<std::string_view, std::optional<platform::Ipv4Address>> cases[] {
        { "192.168.001.020", 0xc0a80114 },
        { "010.000.000.007", 0x0a000007 }, // 10.0.0.7, never octal 8.0.0.7
        { "008.009.099.255", 0x080963ff }, // digits that octal has not
        { "000.000.000.000", 0 },
        { "192.168.1.20", 0xc0a80114 },
        { "10.0.0.256", std::nullopt },
        { "10.0.0.999", std::nullopt },
        { "256.0.0.1", std::nullopt },
        { "10..0.7", std::nullopt }, // an empty field
        { "10.0.0.", std::nullopt },
        { "", std::nullopt },
        { "1a.0.0.7", std::nullopt },
        { "abc.def.ghi.jkl", std::nullopt },
        { "10.0.0.0007", std::nullopt },
        { "10.0.0.7.1", std::nullopt },
        { " 10.0.0.7", std::nullopt },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (platform::parseIpv4 (text, platform::LeadingZeros::decimal), expected);
    }

    // Stored and compared without them.
    const auto typed = platform::parseIpv4 ("192.168.001.020", platform::LeadingZeros::decimal);
    ASSERT_TRUE (typed.has_value());
    // Formatting drops the padding, so a typed address and a plainly written one compare equal
    // once stored.
    EXPECT_EQ (platform::formatIpv4 (*typed), "192.168.1.20");
}

TEST (Ipv4Text, FormatsWithoutLeadingZerosAndReadsBack)
{
    // Both extremes and two ordinary addresses must survive a round trip through text unchanged.
    for (const platform::Ipv4Address address : { 0x00000000u, 0x0a000007u, 0xc0a80114u, 0xffffffffu })
        EXPECT_EQ (platform::parseIpv4 (platform::formatIpv4 (address)), address);

    EXPECT_EQ (platform::formatIpv4 (0xc0a80114), "192.168.1.20");
}
