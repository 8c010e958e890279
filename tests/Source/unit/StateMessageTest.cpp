/*
 * Checks parseStateMessage, which reads the unit's reply text into fourteen rows of five numbers
 * and a meter level. It also checks StringToInt for each number, and nearestUnitValue for turning
 * a plug-in value into the nearest step a row allows. Malformed text is read by position rather
 * than rejected, and anything missing reads as zero.
 */
#include "Source/unit/StateMessage.h"
#include "support/FastTests.h"

#include "Globale module/Load&Safe/StringConversions.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

LUMORA_FAST_TESTS;

namespace
{
// Reads a file below LUMORA_FIXTURES_DIR/state in binary mode, so line endings reach the parser as
// they are in the file.
std::string fixture (const std::string& name)
{
    std::ifstream file (std::string (LUMORA_FIXTURES_DIR) + "/state/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

using Row = std::array<float, StateMessage::columnCount>;
}

TEST (StateMessage, ReadsFourteenRowsAndTheMeterOfAWellFormedMessage)
{
    // Both fixtures carry the same fourteen rows and differ only in the meter level.
    for (const auto* name : { "well-formed.txt", "info-reply.txt" })
    {
        SCOPED_TRACE (name);
        const auto state = parseStateMessage (fixture (name));

        EXPECT_EQ (state.rows[0], (Row { 64, 127, 0, 0, 1 }));
        // Row r of the fixtures holds 10r, 100 + r, r, 0, 0; row 3, for example, is 30, 103, 3, 0,
        // 0.
        for (int r = 1; r < StateMessage::rowCount; ++r)
            EXPECT_EQ (state.rows[static_cast<size_t> (r)], (Row { 10.0f * r, 100.0f + r, static_cast<float> (r), 0, 0 })) << r;
    }

    EXPECT_EQ (parseStateMessage (fixture ("well-formed.txt")).meter, 65);
    EXPECT_EQ (parseStateMessage (fixture ("info-reply.txt")).meter, 155);
}

TEST (StateMessage, ReadsMisshapenMessagesByPositionAsTheUnitSendsThem)
{
    // Without the blank after each comma, the first digit of every following number is lost.
    const auto tight = parseStateMessage (fixture ("comma-without-blank.txt"));
    // 127 loses its first digit and reads 27, and the mark in the last column reads 0.
    EXPECT_EQ (tight.rows[0], (Row { 64, 27, 0, 0, 0 }));

    // A blank between rows shifts the "[" into the first number of every following row.
    const auto loose = parseStateMessage (fixture ("blank-between-rows.txt"));
    EXPECT_EQ (loose.rows[0], (Row { 64, 127, 0, 0, 1 }));
    // The first number reads 0, the way StringToInt reads "[5" below, while the rest of the row
    // stays in place.
    EXPECT_EQ (loose.rows[1], (Row { 0, 101, 1, 0, 0 }));
    EXPECT_EQ (loose.rows[13][0], 0.0f);
}

TEST (StateMessage, TurnsMissingPiecesIntoZeros)
{
    // Empty text, text without a brace, a brace with no rows and an HTTP error page all give
    // fourteen zero rows and meter 0, never a failure.
    const char* withoutRows[] { "", "no-brace", "{", "{\"", "{\"key\"", "{\"key\":[[", "}}}}", "HTTP/1.1 404\r\n\r\nnothing" };

    for (const auto* text : withoutRows)
    {
        SCOPED_TRACE (text);
        const auto state = parseStateMessage (text);
        for (const auto& row : state.rows)
            EXPECT_EQ (row, Row {});
        EXPECT_EQ (state.meter, 0);
    }

    // A row cut off after three numbers keeps those three and zeros the rest; later rows and the
    // meter stay 0.
    const auto partial = parseStateMessage ("{\"k\":[[1, 2, 3");
    EXPECT_EQ (partial.rows[0], (Row { 1, 2, 3, 0, 0 }));
    EXPECT_EQ (partial.rows[1], Row {});
    EXPECT_EQ (partial.meter, 0);
}

TEST (StateMessage, SaturatesNumbersBeyondTheIntRange)
{
    const auto state = parseStateMessage (fixture ("huge-numbers.txt"));
    // Numbers past the int range saturate at INT_MAX and INT_MIN, and the meter is kept as read,
    // -7 or 999, with no clamp to 0..255.
    EXPECT_EQ (state.rows[0][0], static_cast<float> (INT_MAX));
    EXPECT_EQ (state.rows[0][1], static_cast<float> (INT_MIN));
    EXPECT_EQ (state.meter, -7);
    EXPECT_EQ (parseStateMessage (fixture ("meter-out-of-range.txt")).meter, 999);
}

TEST (StateMessage, ReadsEachNumberLikeAtoiWithoutOverflow)
{
    // Read like atoi: leading blanks and a sign are taken, and reading stops at the first
    // non-digit ("12abc" gives 12). Text that doesn't start with a number gives 0, and overflow
    // saturates.
    const std::pair<const char*, int> cases[] {
        { "42", 42 }, { " 42", 42 }, { "-7", -7 }, { "+3", 3 }, { "12abc", 12 }, { "abc", 0 }, { "", 0 }, { "1]]", 1 }, { "[5", 0 }, { "99999999999999999999", INT_MAX }, { "-99999999999999999999", INT_MIN }
    };
    for (auto [text, value] : cases)
        EXPECT_EQ (StringToInt (text), value) << text;
}

TEST (StateMessage, GivesTheUnitsNearestStepForAPluginValue)
{
    struct Case
    {
        Row row;
        float pluginValue;
        std::optional<float> unitValue;
    };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Column 2 is the low end and column 1 the high end; the plug-in value 0..1 maps onto that
    // span and rounds to the nearest step. For example, 0.63 on 0..63 is 39.69, giving 40; 0.55 on
    // 0..15 is 8.25, giving 8; 0.6 on 1..8 is 5.2, giving 5. NaN counts as the low end, and a row
    // whose ends are equal gives nothing.
    const Case cases[] {
        { { 0, 63, 0, 0, 0 }, 0.63f, 40.0f }, // 39.69: the nearer step, not the lower one
        { { 0, 63, 0, 0, 0 }, 40.0f / 63.0f, 40.0f }, // a step's own value, however it rounds
        { { 0, 15, 0, 0, 0 }, 0.55f, 8.0f },
        { { 0, 8, 1, 0, 0 }, 0.6f, 5.0f },
        { { 0, 210, 10, 0, 0 }, 0.0f, 10.0f },
        { { 0, 210, 10, 0, 0 }, 1.0f, 210.0f },
        { { 0, 255, 0, 0, 0 }, 1.5f, 255.0f }, // outside values count as the ends
        { { 0, 255, 0, 0, 0 }, -0.2f, 0.0f },
        { { 0, 255, 0, 0, 0 }, nan, 0.0f },
        { { 0, 50, 50, 0, 0 }, 0.5f, std::nullopt }, // no range to carry a value
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.row[2]) + ".." + std::to_string (c.row[1]) + " at " + std::to_string (c.pluginValue));
        EXPECT_EQ (nearestUnitValue (c.row, c.pluginValue), c.unitValue);
    }
}
