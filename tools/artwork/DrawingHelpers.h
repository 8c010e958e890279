#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** Makes an image of the given size and lets the drawing function paint it. */
juce::Image paintImage (int width, int height, bool withAlpha, const std::function<void (juce::Graphics&)>& draw);

/** A cross-head screw seen from the front, lit from the top left. */
void drawScrewHead (juce::Graphics&, juce::Point<float> centre, float radius, float crossAngle);

/** One line of text centred on a point, as printed on the panel. */
void drawCentredText (juce::Graphics&, const juce::String& text, const juce::Font& font, juce::Point<float> centre, juce::Colour colour);

/** The point at the given distance from the centre in the direction of a knob angle
    (0 = straight up, clockwise). */
juce::Point<float> pointAtAngle (juce::Point<float> centre, float radius, float angle);

/** A line from one radius to another in the direction of a knob angle. */
juce::Line<float> radialLine (juce::Point<float> centre, float innerRadius, float outerRadius, float angle);
