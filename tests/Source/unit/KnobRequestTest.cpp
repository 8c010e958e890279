/*
 * Checks how knobs and switches map to unit controls, the text of the requests sent to the unit,
 * and how values turn into digits and truncated integers.
 */
#include "Source/unit/KnobRequest.h"
#include "Source/unit/KnobMap.h"
#include "support/FastTests.h"

#include "Globale module/Load&Safe/StringConversions.h"

#include <gtest/gtest.h>

#include <limits>

LUMORA_FAST_TESTS;

TEST (KnobMap, GivesEachKnobAndSwitchItsUnitControl)
{
    // Index i of the window's knobs and switches reads unit control expected[i]. The first five
    // knobs take the odd controls 1..9, the next four take the even controls 2..8, and the last
    // four take 0, 10, 11 and 12.
    const int expected[] { 1, 3, 5, 7, 9, 2, 4, 6, 8, 0, 10, 11, 12 };
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (KnobMap::controlOf[static_cast<size_t> (i)], expected[i]) << i;
}

TEST (KnobRequest, ListsControlAndValuePairsWithOnlyTheFirstValueAsAFloat)
{
    // Pairs are a control and a value. Only the first value keeps its fraction (63.5); later ones
    // are cut toward zero (99.9 gives 99). No exponent is ever written, a value too small for six
    // decimals prints 0, NaN prints 0, and no pairs give an empty string.
    const struct
    {
        const char* name;
        std::vector<KnobPair> pairs;
        const char* expected;
    } cases[] {
        { "one knob", { { 1, 63.5f } }, "/knob?1/63.5" },
        { "two knobs", { { 1, 63.5f }, { 2, 25.0f } }, "/knob?1/63.5/2/25" },
        { "later values truncated", { { 3, 0.25f }, { 5, 99.9f }, { 0, 1.0f } }, "/knob?3/0.25/5/99/0/1" },
        { "switch on", { { 0, 1.0f } }, "/knob?0/1" },
        { "whole numbers", { { 9, 100.0f } }, "/knob?9/100" },
        { "a tiny value without an exponent", { { 1, 1e-05f } }, "/knob?1/0.00001" },
        { "one too tiny for six decimals", { { 1, 3e-08f } }, "/knob?1/0" },
        { "a huge value without an exponent", { { 1, 1234567.0f } }, "/knob?1/1234567" },
        { "a value that is no number", { { 1, std::numeric_limits<float>::quiet_NaN() } }, "/knob?1/0" },
        { "nothing queued", {}, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (buildKnobRequest (c.pairs), c.expected);
    }
}

TEST (KnobRequest, BuildsTheBrightnessAndResendRequests)
{
    // Control 13 carries the brightness, cut to a whole number: 42.7 gives 42.
    EXPECT_EQ (buildBrightnessRequest (42.7f), "/knob?13/42");
    EXPECT_EQ (buildBrightnessRequest (0.0f), "/knob?13/0");

    // Six values in 0..1 go to controls 1, 3, 5, 7, 9 and 2, scaled by 255, each keeping its
    // fraction, with a trailing slash. For example, 0.5 gives 127.5, 0.2 gives 51, 0.1 gives 25.5,
    // and 2e-07 scales to 0.000051.
    EXPECT_EQ (buildResendRequest ({ 0.5f, 0.0f, 1.0f, 0.2f, 0.0f, 0.1f }),
               "/knob?1/127.5/3/0/5/255/7/51/9/0/2/25.5/");
    EXPECT_EQ (buildResendRequest ({ 4e-08f, 0.0f, 0.0f, 0.0f, 0.0f, 2e-07f }),
               "/knob?1/0.00001/3/0/5/0/7/0/9/0/2/0.000051/");
}

TEST (KnobRequest, TruncatesValuesThatAreNoNumberOrOutOfRangeSafely)
{
    // Truncation goes toward zero (-3.7 gives -3), NaN gives 0, and the infinities and 1e20
    // saturate at the int limits instead of overflowing.
    const std::pair<float, int> cases[] {
        { 99.9f, 99 }, { -0.5f, 0 }, { -3.7f, -3 }, { std::numeric_limits<float>::quiet_NaN(), 0 }, { std::numeric_limits<float>::infinity(), std::numeric_limits<int>::max() }, { -std::numeric_limits<float>::infinity(), std::numeric_limits<int>::min() }, { 1e20f, std::numeric_limits<int>::max() }
    };
    for (auto [value, expected] : cases)
        EXPECT_EQ (FloatToIntTruncated (value), expected) << value;
}
