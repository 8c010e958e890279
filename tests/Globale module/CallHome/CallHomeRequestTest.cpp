/*
 * Tests the pure pieces of the update request. IsDueOn decides from today's day of the year and
 * its year since 1900, the LoadFile result and the stored date whether a check is due. serialPiece
 * cuts the path piece out of a serial number and percent-encodes it. The last part builds the
 * whole URL from a GlobalData holding a serial and compares it with the design's host, the
 * platform word, the piece and the version.
 */
#include "Globale module/CallHome/CallHome.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

#include <string>

LUMORA_FAST_TESTS;

TEST (CallHomeSchedule, ChecksAtMostOnceADay)
{
    const struct
    {
        // today and year are the current day of the year and the years since 1900; loadResult is
        // what LoadFile returned; storedDay and storedYear are the date it read.
        int today, year, loadResult, storedDay, storedYear;
        bool due;
    } cases[] {
        { 73, 125, 1, 73, 125, false },
        { 74, 125, 1, 73, 125, true },
        { 72, 125, 1, 73, 125, false },
        { 5, 126, 1, 73, 125, true }, // a later year
        { 74, 125, 1, 73, 126, true }, // a stored year ahead: the day alone decides
        { 73, 125, 1, 73, 126, false },
        { 73, 125, -10, 73, 125, true }, // no file, or one without a date
        { 73, 125, -5, 73, 125, true },
        { 73, 125, 0, 73, 125, true },
        { 73, 125, -2, 73, 125, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.today << "/" << c.year << " load " << c.loadResult << " stored " << c.storedDay << "/" << c.storedYear);
        EXPECT_EQ (CallHome::IsDueOn (c.today, c.year, c.loadResult, c.storedDay, c.storedYear), c.due);
    }
}

TEST (CallHomeRequest, NamesThePlatformPartOfTheSerialAndTheVersion)
{
    // Serials of three characters or fewer give nothing, and the first three characters are
    // dropped. At most 20 characters remain: the 27-character tail of the long serial is cut to
    // 20. Any byte outside the unreserved set is percent-encoded, one byte at a time.
    const std::pair<std::string, std::string> pieces[] {
        { "", "" },
        { "ab", "" },
        { "abc", "" },
        { "LUM1234567", "1234567" },
        { "LUM123456789012345678901234567", "12345678901234567890" },
        { "LUMa b/\xc3\xa9?", "a%20b%2F%C3%A9%3F" },
    };

    for (const auto& [serial, piece] : pieces)
    {
        SCOPED_TRACE (serial);
        EXPECT_EQ (CallHome::serialPiece (serial), piece);
    }

    ProductDesign design;
    GlobalData data { &design };
    data.SetSerial ("LUM1234567");
    // 1_5_4 is the version the request names; nothing here changes the design's host, so its
    // default is used.
    EXPECT_EQ (CallHome (&data, &design).buildUrl(), std::string ("https://www.quellmar.example/Plugin/") + CallHome::platformWord + "/1234567/1_5_4");
#if defined(_WIN32)
    EXPECT_STREQ (CallHome::platformWord, "Windows");
#else
    EXPECT_STREQ (CallHome::platformWord, "Linux");
#endif
}
