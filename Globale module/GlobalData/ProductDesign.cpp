/*
 * Fills the product's design record. Nine knobs are placed in two rows from one table, and each
 * knob's change lamp is derived from its corner. The record also gets five status texts with their
 * rectangles, two OK buttons, four address fields in a row, and the name, version and link texts.
 */
#include "ProductDesign.h"

namespace
{
struct KnobPlace
{
    int x, y;
    const char* label;
};

// Upper row: the five EQ knobs; lower row: the four compressor knobs.
constexpr KnobPlace knobPlaces[] {
    { 119, 10, "LowBoost" },
    { 210, 10, "Low Freq" },
    { 301, 10, "High Freq" },
    { 392, 10, "High Boost" },
    { 481, 10, "Output" },
    { 162, 74, "Threshhold" },
    { 256, 74, "Attack" },
    { 346, 74, "Release" },
    { 439, 74, "Ratio" },
};

constexpr int knobSize = 60;
constexpr int lampSize = 8;
constexpr int lampOffsetX = 49; // each change lamp sits at the lower right of its knob
constexpr int lampOffsetY = 58;
}

ProductDesign::ProductDesign()
{
    editorHeight = 145;
    // The count follows the table; the table must stay within tableSize (20) entries, the size of
    // knobRects and markRects.
    knobCount = static_cast<int> (std::size (knobPlaces));

    for (size_t i = 0; i < std::size (knobPlaces); ++i)
    {
        const auto& place = knobPlaces[i];
        knobRects[i] = { place.x, place.y, knobSize, knobSize };
        knobLabels[i] = place.label;
        // For the first knob at (119, 10), the lamp is 8 by 8 at (168, 68).
        markRects[i] = { place.x + lampOffsetX, place.y + lampOffsetY, lampSize, lampSize };
    }

    statusRects[0] = { 250, 0, 350, 80 };
    statusTexts[0] = "Connecting...";
    statusRects[1] = { 250, 0, 350, 80 };
    statusTexts[1] = "I found more then one Zentavo";
    statusRects[2] = { 240, 80, 350, 50 };
    statusTexts[2] = "I couldn't find my best friend. Do you have the IP address?";
    statusRects[3] = { 350, 140, 350, 50 };
    statusTexts[3] = "";
    statusRects[4] = { 300, 0, 350, 80 };
    statusTexts[4] = "Connection lost, please turn on your device and press ok";

    okRects[0] = { 525, 120, 50, 20 };
    okRects[1] = { 550, 100, 50, 20 };

    for (size_t i = 0; i < 4; ++i)
        ipRects[i] = { 280 + 60 * static_cast<int> (i), 120, 50, 20 };

    productName = "LumoraRC";
    productNameCaps = "LUMORARC";
    makerName = "Quellmar";
    versionText = "1_5_4";
    makerWebsite = "https://www.quellmar.example";
    updateHost = "https://www.quellmar.example";
}
