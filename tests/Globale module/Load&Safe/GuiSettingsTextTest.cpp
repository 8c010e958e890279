/*
 * Tests the text layer of the GUI preferences without touching any file or thread.
 * makeGuiSettingsText writes six "key = value;" lines in a fixed order. splitGuiSettingsText cuts
 * text back into raw field strings by position, not by key, and the parse functions turn those
 * strings into clamped numbers or flags. readGuiSettingsText runs split and parse in turn, so the
 * end of the clamping test checks that whole path.
 */
#include "Globale module/Load&Safe/GuiSettingsText.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

LUMORA_FAST_TESTS;

// Empty values give the defaults: size 0.1, resolution 0, empty serial, 30 fps, zero preset on and
// mono off. Flags are written as 0 or 1, and floats lose their trailing zeros, so 5.0 is written
// as "5".
TEST (GuiSettingsText, WritesSixKeyedLinesInFixedOrder)
{
    EXPECT_EQ (makeGuiSettingsText ({}),
               "Size = 0.1;\nKnob Resolution = 0;\nSerial = ;\nFPS = 30;\nZeroPreset = 1;\nMonoMode = 0;\n");

    GuiSettingsValues values;
    values.size = 0.25f;
    values.knobResolution = 5.0f;
    values.serial = "LRC-1234";
    values.fps = 60;
    values.zeroPreset = false;
    values.monoMode = true;
    EXPECT_EQ (makeGuiSettingsText (values),
               "Size = 0.25;\nKnob Resolution = 5;\nSerial = LRC-1234;\nFPS = 60;\nZeroPreset = 0;\nMonoMode = 1;\n");
}

// Semicolons, equals signs and line ends are dropped from the serial when it is written, so
// "AB;FPS = 1;\r\n=C" becomes "ABFPS  1C". It therefore adds no segment that would push FPS and
// ZeroPreset out of their positions.
TEST (GuiSettingsText, KeepsASerialFromShiftingTheOtherValues)
{
    GuiSettingsValues values;
    values.serial = "AB;FPS = 1;\r\n=C";
    values.fps = 50;

    const auto text = makeGuiSettingsText (values);
    const auto fields = splitGuiSettingsText (text);
    EXPECT_EQ (fields.serial, "ABFPS  1C");
    EXPECT_EQ (fields.fps, "50");
    EXPECT_EQ (fields.zeroPreset, "1");
}

// Only checks that writing does not throw for huge, NaN or infinite resolutions; the text produced
// is not examined.
TEST (GuiSettingsText, WritesHugeOrBrokenResolutionsWithoutOverflow)
{
    GuiSettingsValues values;
    for (float resolution : { 1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        values.knobResolution = resolution;
        EXPECT_NO_THROW (makeGuiSettingsText (values));
    }
}

// The n-th segment ended by ';' fills the n-th field with what follows its '='. A segment without
// '=' still uses up its position, so in "equals behind its semicolon" the 4 still lands in the
// second field. Text with no closing ';' gives nothing.
TEST (GuiSettingsText, TakesValuesByPositionWhateverTheKeys)
{
    const struct
    {
        const char* name;
        const char* text;
        const char* size;
        const char* resolution;
        const char* serial;
        const char* fps;
        const char* zeroPreset;
    } cases[] {
        { "written by us", "Size = 0.1;\nKnob Resolution = 0;\nSerial = ;\nFPS = 30;\nZeroPreset = 1;\nMonoMode = 0;\n", "0.1", "0", "", "30", "1" },
        { "misspelt keys", "Sice = 0.3;\nKnop = 5;\nSerail = X9;\nFSP = 60;\nZero = 0;\n", "0.3", "5", "X9", "60", "0" },
        { "windows line ends", "Size = 0.2;\r\nKnob Resolution = 1;\r\nSerial = S;\r\n", "0.2", "1", "S", "", "" },
        { "no semicolons", "Size = 0.2\nKnob Resolution = 1\n", "", "", "", "", "" },
        { "equals behind its semicolon", "Size 0.2;\nKnob = 4;\n", "", "4", "", "", "" },
        { "equals at the end of the value", "Size =;\nKnob = 4;\n", "", "4", "", "", "" },
        { "no equals at all", ";;;;;", "", "", "", "", "" },
        { "empty", "", "", "", "", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto fields = splitGuiSettingsText (c.text);
        EXPECT_EQ (fields.size, c.size);
        EXPECT_EQ (fields.knobResolution, c.resolution);
        EXPECT_EQ (fields.serial, c.serial);
        EXPECT_EQ (fields.fps, c.fps);
        EXPECT_EQ (fields.zeroPreset, c.zeroPreset);
    }
}

// Sizes are clamped to 0..5, knob resolutions to 0..1000 and frame rates to 1..120. Only the
// leading number is read, so "0.3abc" gives 0.3 and "0,3" gives 0. Without a number, size and fps
// give nullopt but resolution falls back to 0; "nan" counts as no number, while "inf" clamps to 5.
TEST (GuiSettingsText, ClampsNumbersToThePreferencesRangesAndKeepsNoNumberAsNothing)
{
    const std::pair<const char*, std::optional<float>> sizes[] {
        { "0.1", 0.1f }, { " 0.5", 0.5f }, { "1e-05", 1e-05f }, { "0.3abc", 0.3f }, { "0,3", 0.0f }, { "5", 5.0f }, { "9", 5.0f }, { "-1", 0.0f }, { "1e99", 5.0f }, { "-1e99", 0.0f }, { "inf", 5.0f }, { "abc", std::nullopt }, { "", std::nullopt }, { "nan", std::nullopt }
    };
    for (auto [text, expected] : sizes)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (parseSizeValue (text), expected);
    }

    const std::pair<const char*, int> resolutions[] {
        { "0", 0 }, { "5", 5 }, { "1000", 1000 }, { "1001", 1000 }, { "99999999999", 1000 }, { "-3", 0 }, { "x", 0 }, { "", 0 }
    };
    for (auto [text, expected] : resolutions)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (parseKnobResolutionValue (text), expected);
    }

    const std::pair<const char*, std::optional<int>> rates[] {
        { "30", 30 }, { "60fps", 60 }, { "1", 1 }, { "120", 120 }, { "121", 120 }, { "240", 120 }, { "0", 1 }, { "-30", 1 }, { " 45", 45 }, { "abc", std::nullopt }, { "-", std::nullopt }, { "", std::nullopt }
    };
    for (auto [text, expected] : rates)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (parseFpsValue (text), expected);
    }

    // End to end, 7 clamps to 5, 4000 to 1000 and 500 to 120; the missing sixth line changes none
    // of the other values.
    const auto read = readGuiSettingsText ("Size = 7;\nKnob Resolution = 4000;\nSerial = LRC-9;\nFPS = 500;\nZeroPreset = 0;\n");
    EXPECT_EQ (read.size, 5.0f);
    EXPECT_EQ (read.knobResolution, 1000);
    EXPECT_EQ (read.serial, "LRC-9");
    EXPECT_EQ (read.fps, 120);
    EXPECT_FALSE (read.zeroPreset);
}

// Only the exact text "0" turns the zero preset off. "00", " 0" and an empty field all leave it
// on, so a missing field keeps the default.
TEST (GuiSettingsText, IgnoresEmptyPresetsUnlessTheValueIsExactlyZero)
{
    const std::pair<const char*, bool> cases[] { { "0", false }, { "1", true }, { "00", true }, { "", true }, { " 0", true } };
    for (auto [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (parseZeroPresetValue (text), expected);
    }
}
