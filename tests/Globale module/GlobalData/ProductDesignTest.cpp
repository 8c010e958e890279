/*
 * Checks the fixed contents of the default product design: its names and version text, and the
 * editor height and knob count. It also checks the place and label of each knob and its change
 * lamp, the status texts and control rectangles of the pages, and the empty values that
 * out-of-range lookups return.
 */
#include "Globale module/GlobalData/ProductDesign.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

LUMORA_FAST_TESTS;

TEST (ProductDesign, DescribesTheLumoraRCProduct)
{
    const ProductDesign design;

    EXPECT_EQ (design.productName, "LumoraRC");
    EXPECT_EQ (design.productNameCaps, "LUMORARC");
    EXPECT_EQ (design.makerName, "Quellmar");
    EXPECT_EQ (design.versionText, "1_5_4");
    EXPECT_EQ (design.editorHeight, 145);
    EXPECT_EQ (design.knobCount, 9);
}

TEST (ProductDesign, PlacesEachKnobWithItsLabelAndChangeLamp)
{
    const ProductDesign design;

    const struct
    {
        const char* label;
        int x, y;
    } knobs[] {
        { "LowBoost", 119, 10 },
        { "Low Freq", 210, 10 },
        { "High Freq", 301, 10 },
        { "High Boost", 392, 10 },
        { "Output", 481, 10 },
        { "Threshhold", 162, 74 },
        { "Attack", 256, 74 },
        { "Release", 346, 74 },
        { "Ratio", 439, 74 },
    };

    for (int i = 0; i < 9; ++i)
    {
        const auto& knob = knobs[i];
        SCOPED_TRACE (knob.label);
        EXPECT_EQ (design.getKnobLabel (i), knob.label);
        // Each knob is 60 by 60, and its lamp is 8 by 8, offset by (49, 58): the first knob at
        // (119, 10) has its lamp at (168, 68).
        EXPECT_EQ (design.getKnobRect (i), (DesignRect { knob.x, knob.y, 60, 60 }));
        EXPECT_EQ (design.getMarkRect (i), (DesignRect { knob.x + 49, knob.y + 58, 8, 8 }));
    }

    // Label slots after the ninth knob exist up to labelCount but stay empty.
    for (int i = 9; i < ProductDesignBase::labelCount; ++i)
        EXPECT_EQ (design.getKnobLabel (i), "");

    // Indexes just outside either end return an empty label or a default rectangle rather than
    // failing.
    EXPECT_EQ (design.getKnobLabel (-1), "");
    EXPECT_EQ (design.getKnobLabel (ProductDesignBase::labelCount), "");
    EXPECT_EQ (design.getKnobRect (ProductDesignBase::tableSize), DesignRect {});
}

TEST (ProductDesign, HoldsTheStatusTextsAndControlsOfThePages)
{
    const ProductDesign design;

    EXPECT_EQ (design.getStatusText (0), "Connecting...");
    EXPECT_EQ (design.getStatusText (1), "I found more then one Zentavo");
    EXPECT_EQ (design.getStatusText (2), "I couldn't find my best friend. Do you have the IP address?");
    // Slot 3 has no text while slots 2 and 4 do, so status slots are not filled in order.
    EXPECT_EQ (design.getStatusText (3), "");
    EXPECT_EQ (design.getStatusText (4), "Connection lost, please turn on your device and press ok");
    for (int i = 5; i < ProductDesignBase::tableSize; ++i)
        EXPECT_EQ (design.getStatusText (i), "");

    EXPECT_EQ (design.getStatusRect (2), (DesignRect { 240, 80, 350, 50 }));
    EXPECT_EQ (design.getStatusRect (4), (DesignRect { 300, 0, 350, 80 }));
    EXPECT_EQ (design.getOkRect (0), (DesignRect { 525, 120, 50, 20 }));
    EXPECT_EQ (design.getOkRect (1), (DesignRect { 550, 100, 50, 20 }));
    EXPECT_EQ (design.getOkName (0), "");
    EXPECT_EQ (design.getOkName (1), "");

    // Four address boxes, 60 apart: their left edges are 280, 340, 400 and 460.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (design.getIpRect (i), (DesignRect { 280 + 60 * i, 120, 50, 20 }));
}
