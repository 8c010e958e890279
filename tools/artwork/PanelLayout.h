#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the window puts things at size setting 0, in window units (the window is 800 x 145).
    The front panel is drawn in these units and stretched to its pixel size, so what it draws lines
    up with the knobs, switches, lamps and needle that the editor lays over it. The knob places
    and labels come from the product record; everything else the editor places itself. */
namespace layout
{
constexpr float windowWidth = 800.0f;
constexpr float windowHeight = 145.0f;

// Switch boxes (x, y, width, height).
inline const juce::Rectangle<float> bypassSwitch { 59.0f, 24.0f, 40.0f, 40.0f };
inline const juce::Rectangle<float> hz60Switch { 59.0f, 87.0f, 40.0f, 40.0f };
inline const juce::Rectangle<float> hz120Switch { 93.0f, 87.0f, 40.0f, 40.0f };
inline const juce::Rectangle<float> eqCompSwitch { 523.0f, 87.0f, 40.0f, 40.0f };
inline const juce::Rectangle<float> deactivateSwitch { 677.0f, 96.0f, 45.0f, 45.0f };

/** The switches draw a 236-pixel source square into their box; the lever pictures are only 150
    pixels, so the lever fills this share of the box from its top-left corner. */
constexpr float leverShareOfBox = 150.0f / 236.0f;

// The meter: the needle is 1 x 37 at (614, 21) and turns about the middle of its lower edge.
inline const juce::Point<float> needlePivot { 614.5f, 58.0f };
constexpr float needleLength = 37.0f;
inline const juce::Rectangle<float> meterBezel { 564.0f, -5.0f, 100.0f, 100.0f };

/** The bezel's window, through which the meter face and the needle show. */
inline const juce::Rectangle<float> meterWindow { 579.0f, 14.0f, 71.0f, 40.0f };

/** The needle turns by (needle value / pi) radians; the meter table spans these needle values. */
constexpr float needleValueAtMinimum = -2.05f;
constexpr float needleValueAtMaximum = 1.9f;

// Knob scales: a 270-degree travel with its opening at the bottom, as the film strip turns.
constexpr float knobTravelStart = -0.75f * juce::MathConstants<float>::pi;
constexpr float knobTravelEnd = 0.75f * juce::MathConstants<float>::pi;

/** Radii around a 60-unit knob: the knob's body, then the scale printed on the panel around it. */
constexpr float knobBodyRadius = 17.5f;
constexpr float scaleInnerRadius = 20.5f;
constexpr float scaleOuterRadius = 24.0f;
constexpr float knobSize = 60.0f;

/** Angle of the knob's pointer for a position 0..1 of its travel (0 = straight up, clockwise). */
inline float knobAngle (float position) noexcept
{
    return knobTravelStart + position * (knobTravelEnd - knobTravelStart);
}
}
