/*
 * Checks the UnitReplies parsers on fixed texts and on reply fixtures read from disk. The dinfo
 * readers take the quoted value after a key and stop at the closing quote or at the reply's end.
 * They give nothing when no value character remains. readInfoPort and firmwareNumber turn text
 * into numbers, with 0 for text they cannot use.
 */
#include "Globale module/TCPIP/UnitReplies.h"
#include "support/FastTests.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

LUMORA_FAST_TESTS;

using namespace UnitReplies;

namespace
{
using Text = std::optional<std::string_view>;

const std::string dinfo = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n"
                          "{SNR: \"LUMORARC01\", mac: \"a4:cf:12:0b:9e:31\", FWVer: \"1.4.017\", dname: \"Studio Left\", "
                          "\"product\": \"LUMORARC\"}";
}

TEST (UnitReplies, ReadEachDinfoValueAtItsDistanceFromTheKey)
{
    EXPECT_EQ (readSerialNumber (dinfo), Text ("LUMORARC01"));
    EXPECT_EQ (readMacAddress (dinfo), Text ("a4:cf:12:0b:9e:31"));
    EXPECT_EQ (readFirmwareText (dinfo), Text ("1.4.017"));
    EXPECT_EQ (readDeviceName (dinfo), Text ("Studio Left"));
    EXPECT_FALSE (isErrorPage (dinfo));
}

TEST (UnitReplies, NeverReadPastTheEndOfAReply)
{
    struct Case
    {
        std::string_view reply;
        Text serial, mac, firmware, name;
    };

    // Each case ends the reply inside a key or a value. Nothing is returned until at least one
    // value character lies before the end, and a value cut by the end is returned as far as it
    // goes. A name with no closing quote stops after 30 characters.
    const Case cases[] {
        { "", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { "short", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { "{SNR: ", std::nullopt, std::nullopt, std::nullopt, std::nullopt }, // key at the very end
        { "{SNR: \"", std::nullopt, std::nullopt, std::nullopt, std::nullopt }, // value starts at the end: no serial
        { "{SNR: \"LUM", Text ("LUM"), std::nullopt, std::nullopt, std::nullopt }, // value cut by the end
        { "x FWVer: ", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { "x FWVer: \"1.4", std::nullopt, std::nullopt, Text ("1.4"), std::nullopt },
        { "mac: \"a4:cf", std::nullopt, Text ("a4:cf"), std::nullopt, std::nullopt },
        { "dname: \"Left\"", std::nullopt, std::nullopt, std::nullopt, Text ("Left") },
        { "dname: \"A name without its closing quote that runs on", std::nullopt, std::nullopt, std::nullopt, Text ("A name without its closing quo") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        EXPECT_EQ (readSerialNumber (c.reply), c.serial);
        EXPECT_EQ (readMacAddress (c.reply), c.mac);
        EXPECT_EQ (readFirmwareText (c.reply), c.firmware);
        EXPECT_EQ (readDeviceName (c.reply), c.name);
    }
}

TEST (UnitReplies, AnErrorPageHasError404AfterItsFirstCharacter)
{
    // The match must start after the first character: at position 0 it is not found, and a cut
    // "Error 40" never matches.
    EXPECT_TRUE (isErrorPage ("HTTP/1.1 404 Not Found\r\n\r\nError 404"));
    EXPECT_FALSE (isErrorPage ("Error 404 at the very start"));
    EXPECT_FALSE (isErrorPage ("Error 40"));
}

TEST (UnitReplies, InfoPortComesFromTheFiveCharactersAfterThePortKey)
{
    struct Case
    {
        std::string_view reply;
        bool keyFound;
        int port;
    };

    // The key must lie past position 0, and the number is read from the five characters after it.
    // So 123456 reads as 12345, a brace inside those five is dropped, and 65536, 0, a negative or
    // a non-number gives 0. A key with no number after it still counts as found.
    const Case cases[] {
        { R"({"rows":[[1]], "port": 49152, "x": 1})", true, 49152 },
        { R"(x"port": 9000})", true, 9000 },
        { R"(x"port": 65535)", true, 65535 },
        { R"(x"port": 65536)", true, 0 }, // beyond the port range
        { R"(x"port": 0})", true, 0 },
        { R"(x"port": -80})", true, 0 },
        { R"(x"port": 123456)", true, 12345 }, // only five characters are read
        { R"(x"port": ab})", true, 0 },
        { R"(x"port")", true, 0 }, // the number would start past the end
        { R"(x"port)", true, 0 },
        { "port\": 9000", false, 0 }, // at position 0 the key does not count
        { "no key at all", false, 0 },
        { "", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        const auto read = readInfoPort (c.reply);
        EXPECT_EQ (read.keyFound, c.keyFound);
        EXPECT_EQ (read.port, c.port);
    }
}

TEST (FirmwareNumber, JoinsTheDigitsOfTheVersionText)
{
    // Digits are joined in order and other characters skipped, so "1.4.017" gives 14017 and "1.4."
    // gives 14. Text without digits gives 0, and the shorter texts "1.4" and "" give no number.
    const std::pair<std::string_view, std::optional<int>> cases[] {
        { "1.4.017", 14017 },
        { "1.3.999", 13999 },
        { "2.0.000", 20000 },
        { "1.4.2\",", 142 }, // a short version runs into the closing quote
        { "abcdefg", 0 }, // no digits
        { "1.4.", 14 },
        { "1.4", std::nullopt }, // too short to hold a version
        { "", std::nullopt },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (firmwareNumber (text), expected);
    }
}

TEST (UnitReplies, ReadTheFixturesAsTheUnitSendsThem)
{
    const auto read = [] (const char* name)
    { return lumora::test::readText (juce::File (LUMORA_FIXTURES_DIR).getChildFile ("unit").getChildFile (name)); };

    const auto fullDinfo = read ("dinfo-reply.txt");
    EXPECT_GE (fullDinfo.size(), completeDinfoSize);
    EXPECT_EQ (readSerialNumber (fullDinfo), Text ("LUMORARC01"));
    // The full fixture always yields a firmware text, so it is dereferenced directly.
    EXPECT_EQ (firmwareNumber (*readFirmwareText (fullDinfo)), 14017);

    // The short version runs into the closing quote and reads as 142, as in the cases above.
    EXPECT_EQ (firmwareNumber (*readFirmwareText (read ("dinfo-short-version-and-open-name.txt"))), 142);
    EXPECT_FALSE (readFirmwareText (read ("dinfo-version-key-at-the-end.txt")).has_value());
    EXPECT_TRUE (isErrorPage (read ("error-page.txt")));

    EXPECT_EQ (readInfoPort (read ("info-reply-with-port.txt")).port, 49152);
    EXPECT_FALSE (readInfoPort (read ("info-reply-without-port.txt")).keyFound);
    EXPECT_EQ (readInfoPort (read ("info-reply-port-out-of-range.txt")).port, 0);
}
