/*
 * Checks UnitRows, which keeps the unit's latest rows and accepts a store only under a ticket
 * taken while they were still current. An upload between beginUpload and endUpload, or an
 * invalidate, makes every earlier ticket stale. areCurrent stays false until rows with a range
 * arrive under a fresh ticket. Stores also carry their arrival time. takeTurnedInGap then hands
 * out, once, the controls that changed without their mark across a silence longer than
 * UnitRows::gap.
 */
#include "Source/unit/UnitRows.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

#include <optional>

LUMORA_FAST_TESTS;

namespace
{
// Every row carries the value and a high end of 100, so the rows have a range and count as the
// unit's.
UnitRows::Rows rowsWithValue (float value)
{
    UnitRows::Rows rows {};
    for (auto& row : rows)
        row = { value, 100.0f, 0.0f, 0.0f, 0.0f };
    return rows;
}
}

TEST (UnitRows, CountOnlyRowsReceivedAfterTheLastUploadWasAnswered)
{
    UnitRows rows;
    EXPECT_FALSE (rows.areCurrent()); // nothing received yet

    // A ticket taken just before the store is current, so the rows are kept and count.
    ASSERT_TRUE (rows.store (rowsWithValue (10), rows.ticket()));
    EXPECT_TRUE (rows.areCurrent());

    // Received before the upload, stored while it travels, or started while it travelled: none counts.
    const auto beforeUpload = rows.ticket();
    // From beginUpload on, nothing counts as current and a ticket from before is refused.
    rows.beginUpload();
    EXPECT_FALSE (rows.areCurrent());
    EXPECT_FALSE (rows.store (rowsWithValue (11), beforeUpload));
    const auto duringUpload = rows.ticket();
    // A ticket taken during the upload still stores, but those rows don't count, and after
    // endUpload the same ticket is stale and refused.
    EXPECT_TRUE (rows.store (rowsWithValue (12), duringUpload));
    EXPECT_FALSE (rows.areCurrent());
    rows.endUpload();
    EXPECT_FALSE (rows.areCurrent());
    EXPECT_FALSE (rows.isCurrent (duringUpload));
    EXPECT_FALSE (rows.store (rowsWithValue (13), duringUpload));

    // Only a ticket taken after endUpload stores rows that count; here 80 replaces the 12 stored
    // during the upload.
    const auto afterUpload = rows.ticket();
    EXPECT_TRUE (rows.isCurrent (afterUpload));
    ASSERT_TRUE (rows.store (rowsWithValue (80), afterUpload));
    EXPECT_TRUE (rows.areCurrent());
    EXPECT_EQ (rows.get()[1][0], 80.0f);
}

TEST (UnitRows, DropRowsOfAUnitThatIsNoLongerTheOneInUse)
{
    UnitRows rows;
    const auto oldUnit = rows.ticket();
    ASSERT_TRUE (rows.store (rowsWithValue (10), oldUnit));

    // invalidate makes every ticket taken so far stale and clears currency, while the rows last
    // stored stay readable.
    rows.invalidate();
    EXPECT_FALSE (rows.areCurrent());
    EXPECT_FALSE (rows.store (rowsWithValue (20), oldUnit)); // a receive that started before
    EXPECT_EQ (rows.get()[1][0], 10.0f);

    // Rows without a range are stored but do not count as the unit's rows.
    EXPECT_TRUE (rows.store (UnitRows::Rows {}, rows.ticket()));
    EXPECT_FALSE (rows.areCurrent());
    // Rows with a range under a fresh ticket count again, so currency returns without a new
    // upload.
    EXPECT_TRUE (rows.store (rowsWithValue (30), rows.ticket()));
    EXPECT_TRUE (rows.areCurrent());
}

TEST (UnitRows, KeepWhatChangedWithoutTheUnitsMarkAcrossAGapUntilItIsTaken)
{
    using namespace std::chrono_literals;
    const UnitRows::Clock::time_point start { 1h };
    const auto after = [start] (std::chrono::milliseconds elapsed)
    { return start + elapsed; };

    // Writes the value column and sets or clears the changed column, so each case chooses whether
    // the unit marked its own turn.
    const auto turned = [] (UnitRows::Rows rows, size_t control, float value, bool marked)
    {
        rows[control][StateMessage::value] = value;
        rows[control][StateMessage::changed] = marked ? 1.0f : 0.0f;
        return rows;
    };
    const auto before = rowsWithValue (10);

    struct Case
    {
        const char* what;
        std::chrono::milliseconds next;
        UnitRows::Rows rows;
        bool interruptedBy = false; // an upload between the two
        std::optional<size_t> turnedControl;
    };
    // Exactly UnitRows::gap since the last rows is no gap, while one millisecond more is. A change
    // still carrying the mark, no change at all, or an upload between the two stores leaves
    // nothing to take.
    const Case cases[] {
        { "a gap, a control changed", UnitRows::gap + 1ms, turned (before, 3, 50, false), false, 3 },
        { "no gap: this side's change, or one the mark still tells", UnitRows::gap, turned (before, 3, 50, false), false, std::nullopt },
        { "a gap, but the mark still tells", 400ms, turned (before, 3, 50, true), false, std::nullopt },
        { "a gap, nothing changed", 400ms, before, false, std::nullopt },
        { "a gap across an upload, whose values differ too", 400ms, turned (before, 3, 50, false), true, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        UnitRows rows;
        // The first store sets the time and the rows that the next store is compared with.
        ASSERT_TRUE (rows.store (before, rows.ticket(), start));
        if (c.interruptedBy)
        {
            rows.beginUpload();
            rows.endUpload();
        }
        ASSERT_TRUE (rows.store (c.rows, rows.ticket(), after (c.next)));

        // When something is taken, only control 3 is set and heardBefore is the time of the rows
        // before the gap; a second take then finds nothing.
        const auto taken = rows.takeTurnedInGap();
        ASSERT_EQ (taken.has_value(), c.turnedControl.has_value());
        if (c.turnedControl.has_value())
        {
            for (size_t control = 0; control < taken->controls.size(); ++control)
                EXPECT_EQ (taken->controls[control], control == *c.turnedControl) << control;
            EXPECT_EQ (taken->heardBefore, start);
            EXPECT_FALSE (rows.takeTurnedInGap().has_value()) << "taken once";
        }
    }
}

TEST (UnitRows, CompareWhatComesSoonAfterAGapWithWhatCameBeforeIt)
{
    using namespace std::chrono_literals;
    const UnitRows::Clock::time_point start { 1h };
    auto turned = rowsWithValue (10);
    turned[3][StateMessage::value] = 50;

    // A port's holder that stood still passes on what waited for it, old rows first.
    UnitRows rows;
    ASSERT_TRUE (rows.store (rowsWithValue (10), rows.ticket(), start));
    ASSERT_TRUE (rows.store (rowsWithValue (10), rows.ticket(), start + 5s));
    EXPECT_FALSE (rows.takeTurnedInGap().has_value());
    ASSERT_TRUE (rows.store (turned, rows.ticket(), start + 5s + 50ms));
    const auto taken = rows.takeTurnedInGap();
    ASSERT_TRUE (taken.has_value()) << "the turn behind the old rows was lost";
    EXPECT_TRUE (taken->controls[3]);
    EXPECT_EQ (taken->heardBefore, start);

    // Long enough after the gap, a change without the unit's mark is this side's again.
    UnitRows later;
    ASSERT_TRUE (later.store (rowsWithValue (10), later.ticket(), start));
    ASSERT_TRUE (later.store (rowsWithValue (10), later.ticket(), start + 5s));
    // Rows keep coming every 50 ms until settleAfterGap + 100 ms has passed since the gap ended,
    // so the turn at settleAfterGap + 150 ms counts as this side's and nothing is taken.
    for (auto at = start + 5s + 50ms; at < start + 5s + UnitRows::settleAfterGap + 100ms; at += 50ms)
        ASSERT_TRUE (later.store (rowsWithValue (10), later.ticket(), at));
    ASSERT_TRUE (later.store (turned, later.ticket(), start + 5s + UnitRows::settleAfterGap + 150ms));
    EXPECT_FALSE (later.takeTurnedInGap().has_value());
}
