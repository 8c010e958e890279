#include "Source/unit/UnitRows.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

LUMORA_FAST_TESTS;

namespace
{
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

    ASSERT_TRUE (rows.store (rowsWithValue (10), rows.ticket()));
    EXPECT_TRUE (rows.areCurrent());

    // Received before the upload, stored while it travels, or started while it travelled: none counts.
    const auto beforeUpload = rows.ticket();
    rows.beginUpload();
    EXPECT_FALSE (rows.areCurrent());
    EXPECT_FALSE (rows.store (rowsWithValue (11), beforeUpload));
    const auto duringUpload = rows.ticket();
    EXPECT_TRUE (rows.store (rowsWithValue (12), duringUpload));
    EXPECT_FALSE (rows.areCurrent());
    rows.endUpload();
    EXPECT_FALSE (rows.areCurrent());
    EXPECT_FALSE (rows.isCurrent (duringUpload));
    EXPECT_FALSE (rows.store (rowsWithValue (13), duringUpload));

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

    rows.invalidate();
    EXPECT_FALSE (rows.areCurrent());
    EXPECT_FALSE (rows.store (rowsWithValue (20), oldUnit)); // a receive that started before
    EXPECT_EQ (rows.get()[1][0], 10.0f);

    // Rows without a range are stored but do not count as the unit's rows.
    EXPECT_TRUE (rows.store (UnitRows::Rows {}, rows.ticket()));
    EXPECT_FALSE (rows.areCurrent());
    EXPECT_TRUE (rows.store (rowsWithValue (30), rows.ticket()));
    EXPECT_TRUE (rows.areCurrent());
}
