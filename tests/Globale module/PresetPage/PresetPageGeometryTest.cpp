/*
 * Checks that the preset page's static layout helpers place the first and third columns, the name
 * field and the save button at exact rectangles for three size settings, all with 145 as the last
 * argument.
 */
#include "Globale module/PresetPage/MainComponent.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

LUMORA_FAST_TESTS;

TEST (PresetPageGeometry, PlacesColumnsNameFieldAndSaveButtonAtTheSizeSetting)
{
    const struct
    {
        float size;
        // The expected bounds of the columns at index 0 and 2.
        juce::Rectangle<int> first, third, nameField, saveButton;
    } cases[] {
        { 0.0f, { 7, 5, 150, 135 }, { 340, 5, 150, 135 }, { 641, 100, 152, 15 }, { 641, 120, 152, 15 } },
        { 0.1f, { 7, 5, 165, 148 }, { 374, 5, 165, 148 }, { 705, 110, 167, 16 }, { 705, 132, 167, 16 } },
        { 1.0f, { 14, 10, 300, 270 }, { 680, 10, 300, 270 }, { 1282, 200, 304, 30 }, { 1282, 240, 304, 30 } },
    };

    for (const auto& c : cases)
    {
        // Tags any failure with its size, so the failing case is known.
        SCOPED_TRACE (c.size);
        EXPECT_EQ (PresetMain::columnBounds (0, c.size, 145), c.first);
        EXPECT_EQ (PresetMain::columnBounds (2, c.size, 145), c.third);
        EXPECT_EQ (PresetMain::nameFieldBounds (c.size, 145), c.nameField);
        EXPECT_EQ (PresetMain::saveButtonBounds (c.size, 145), c.saveButton);
    }
}
