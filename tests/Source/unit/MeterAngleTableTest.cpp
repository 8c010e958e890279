/*
 * Checks the table that turns a meter level 0..255 into a needle angle, running straight between
 * calibration points and clamping outside them, and the smoother that eases each needle toward a
 * new angle.
 */
#include "Source/unit/MeterAngleTable.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

LUMORA_FAST_TESTS;

TEST (MeterAngleTable, RunsStraightBetweenItsCalibrationPoints)
{
    const MeterAngleTable table;

    // Between calibration points the angle runs linearly. The span 0..30 rises 0.8, so level 1
    // adds 0.8/30 to level 0's -2.05. Level 205, halfway from 155 to 255, lies halfway from 1.1 to
    // 1.9, at 1.5.
    const std::pair<int, float> points[] {
        { 0, -2.05f }, { 30, -1.25f }, { 65, -0.5f }, { 99, 0.3f }, { 155, 1.1f }, { 255, 1.9f }, { 1, -2.05f + 0.8f / 30.0f }, { 100, 0.3f + 0.8f / 56.0f }, { 205, 1.5f }
    };
    for (auto [level, needle] : points)
        EXPECT_NEAR (table[level], needle, 1e-5f) << level;

    for (int level = 1; level < MeterAngleTable::size; ++level)
        EXPECT_GT (table[level], table[level - 1]) << level;
}

TEST (MeterAngleTable, ClampsLevelsOutsideTheTable)
{
    const MeterAngleTable table;
    EXPECT_EQ (table[-1], table[0]);
    EXPECT_EQ (table[-100000], table[0]);
    EXPECT_EQ (table[256], table[255]);
    EXPECT_EQ (table[999], table[255]);
}

TEST (NeedleSmoother, MovesFortyPercentOfTheWayAndKeepsItsOwnHistory)
{
    NeedleSmoother first, second;

    // From rest at 0 the needle moves 40 percent of the way: 0.4 × -0.5 = -0.2, then -0.2 + 0.4 ×
    // (-0.5 + 0.2) = -0.32.
    EXPECT_FLOAT_EQ (first.next (-0.5f), -0.2f);
    EXPECT_FLOAT_EQ (first.next (-0.5f), -0.5f * 0.4f + -0.2f * 0.6f);

    // Another instance's needle starts from rest, whatever the first one did.
    EXPECT_FLOAT_EQ (second.next (1.0f), 0.4f);
}
