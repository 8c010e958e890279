/*
 * Checks that computeEditorLayout turns a size setting and the ProductDesign tables into the
 * editor's rectangles and font heights, and that it clamps the setting to what the window can
 * show. It also checks that knobIntervalFor and usableFramePeriodMs turn stored preferences into
 * usable values. Lengths grow by a factor of one plus the setting and are cut toward zero: at 0.1
 * the 800 by 145 window becomes 880 by 159, since 145 x 1.1 = 159.5.
 */
#include "Source/editor/EditorLayout.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Source/editor/PreferenceLimits.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

#include <limits>

LUMORA_FAST_TESTS;

namespace
{
using Rect = juce::Rectangle<int>;
}

TEST (EditorLayout, MatchesTheReferencePlacesAtEachSizeSetting)
{
    const ProductDesign design;

    // The expected places are given at four settings. Settings 0, 1 and 5 scale by whole factors
    // (1, 2 and 6), while 0.1 brings in truncation: the needle's height of 37 becomes 40.
    const struct
    {
        float size;
        Rect window, loadingKnob, needle, presets, bezel;
        std::array<int, 4> ipLabelX;
        std::array<int, 6> macLabelX;
        float ipFont, labelFont;
    } cases[] {
        { 0.0f, { 0, 0, 800, 145 }, { 350, 10, 100, 100 }, { 614, 21, 1, 37 }, { 745, 5, 50, 15 }, { 564, -5, 100, 100 }, { 347, 374, 400, 428 }, { 341, 362, 382, 402, 422, 442 }, 14.0f, 6.0f },
        { 0.1f, { 0, 0, 880, 159 }, { 385, 11, 110, 110 }, { 675, 23, 1, 40 }, { 819, 5, 55, 16 }, { 620, -5, 110, 110 }, { 382, 411, 440, 471 }, { 375, 398, 420, 442, 464, 486 }, 15.4f, 6.6f },
        { 1.0f, { 0, 0, 1600, 290 }, { 700, 20, 200, 200 }, { 1228, 42, 2, 74 }, { 1490, 10, 100, 30 }, { 1128, -10, 200, 200 }, { 698, 752, 804, 860 }, { 684, 726, 766, 806, 846, 886 }, 28.0f, 12.0f },
        { 5.0f, { 0, 0, 4800, 870 }, { 2100, 60, 600, 600 }, { 3684, 126, 6, 222 }, { 4470, 30, 300, 90 }, { 3384, -30, 600, 600 }, { 2102, 2264, 2420, 2588 }, { 2056, 2182, 2302, 2422, 2542, 2662 }, 84.0f, 36.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        const auto plan = computeEditorLayout (c.size, design);

        EXPECT_EQ (plan.window, c.window);
        // The front panel covers the whole window at every setting.
        EXPECT_EQ (plan.frontPanel, c.window);
        EXPECT_EQ (plan.loadingKnob, c.loadingKnob);
        EXPECT_EQ (plan.needle, c.needle);
        EXPECT_EQ (plan.presetsButton, c.presets);
        EXPECT_EQ (plan.meterBezel, c.bezel);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (plan.ipLabels[i].getX(), c.ipLabelX[i]);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ (plan.macLabels[i].getX(), c.macLabelX[i]);
        EXPECT_FLOAT_EQ (plan.ipEditorFontHeight, c.ipFont);
        EXPECT_FLOAT_EQ (plan.addressLabelFontHeight, c.labelFont);
        // The preset page spans the window's width, and its height is scaled from 219: at 0.1 that
        // gives 219 x 1.1 = 240.9, cut to 240.
        EXPECT_EQ (plan.presetPage, Rect (0, 0, c.window.getWidth(), scaledLength (219.0f, c.size)));
    }
}

TEST (EditorLayout, ScalesTheProductTablesAndTruncatesTowardZero)
{
    const ProductDesign design;
    // All nine knobs and their lamps, and one entry from each other table, must equal the design's
    // rectangle passed through scaledRect at the same setting.
    const auto plan = computeEditorLayout (0.1f, design);

    ASSERT_EQ (plan.knobCount, 9);
    for (int i = 0; i < plan.knobCount; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (plan.knobs[static_cast<size_t> (i)], scaledRect (design.getKnobRect (i), 0.1f));
        EXPECT_EQ (plan.lamps[static_cast<size_t> (i)], scaledRect (design.getMarkRect (i), 0.1f));
    }
    EXPECT_EQ (plan.statusLabels[2], scaledRect (design.getStatusRect (2), 0.1f));
    EXPECT_EQ (plan.ipEditors[3], scaledRect (design.getIpRect (3), 0.1f));
    EXPECT_EQ (plan.okButtons[0], scaledRect (design.getOkRect (0), 0.1f));

    // Single precision, truncated toward zero: 37 x 0.1 + 37 = 40.7 -> 40, -5 x 0.1 - 5 = -5.5 -> -5.
    EXPECT_EQ (scaledLength (37.0f, 0.1f), 40);
    EXPECT_EQ (scaledLength (-5.0f, 0.1f), -5);
    // 745 x 1.1 = 819.5, cut to 819, which is the presets button's x at 0.1.
    EXPECT_EQ (scaledLength (745.0f, 0.1f), 819);

    // The page-5 picture is placed in floating point.
    EXPECT_EQ (computeEditorLayout (1.0f, design).notFoundPicture, juce::Rectangle<float> (720.0f, 20.0f, 160.0f, 160.0f));
}

TEST (EditorLayout, KeepsTheSizeSettingWithinWhatTheWindowCanShow)
{
    const ProductDesign design;
    // A setting below 0 gives 0 and one above 5 gives 5. NaN and infinity both give 0.1, not
    // either end. A setting inside the range is kept as it is.
    const struct
    {
        float requested;
        float used;
    } cases[] {
        { -1.0f, 0.0f },
        { 7.5f, 5.0f },
        { 1e30f, 5.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.1f },
        { std::numeric_limits<float>::infinity(), 0.1f },
        { 2.5f, 2.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        const auto plan = computeEditorLayout (c.requested, design);
        EXPECT_FLOAT_EQ (plan.size, c.used);
        EXPECT_GT (plan.window.getWidth(), 0);
        // 4800 is the width at the largest setting: 800 x 6.
        EXPECT_LE (plan.window.getWidth(), 4800);
    }
}

TEST (PreferenceLimits, GiveUsableKnobStepsAndTimerPeriods)
{
    // The step is the resolution times 1e-4, capped at 0.1 (5000 would otherwise give 0.5). A
    // resolution of zero, below zero or NaN gives 0.
    const std::pair<float, double> intervals[] {
        { 1000.0f, 0.1 },
        { 1.0f, 0.0001 },
        { 0.001f, 0.0000001 },
        { 0.0f, 0.0 },
        { -3.0f, 0.0 },
        { 5000.0f, 0.1 },
        { std::numeric_limits<float>::quiet_NaN(), 0.0 },
    };
    for (auto [resolution, interval] : intervals)
    {
        SCOPED_TRACE (resolution);
        // The tolerance is relative to the expected step, so the check is exact where that step is
        // 0.
        EXPECT_NEAR (knobIntervalFor (resolution), interval, interval * 1e-5);
    }

    // Periods of zero or below give 33 ms. Other periods are held between 8 and 1000 ms, so 1
    // becomes 8 and 100000 becomes 1000.
    const std::pair<int, int> periods[] { { 33, 33 }, { 0, 33 }, { -5, 33 }, { 1, 8 }, { 8, 8 }, { 100000, 1000 } };
    for (auto [period, used] : periods)
    {
        SCOPED_TRACE (period);
        EXPECT_EQ (usableFramePeriodMs (period), used);
    }
}
