/*
 * Shared drawing routines for the picture functions: paintImage owns the image and its context and
 * lends the context to a callback, while the others draw into any context they are given, all
 * measuring angles from straight up and turning clockwise.
 */
#include "DrawingHelpers.h"

juce::Image paintImage (int width, int height, bool withAlpha, const std::function<void (juce::Graphics&)>& draw)
{
    // The image is cleared on creation, so an RGB picture starts black and an ARGB one fully
    // transparent.
    juce::Image image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    draw (g);
    return image;
}

juce::Point<float> pointAtAngle (juce::Point<float> centre, float radius, float angle)
{
    // Angle zero points up and grows clockwise: centre (100, 100), radius 10, angle pi/2 gives
    // (110, 100).
    return centre.getPointOnCircumference (radius, angle);
}

juce::Line<float> radialLine (juce::Point<float> centre, float innerRadius, float outerRadius, float angle)
{
    return { pointAtAngle (centre, innerRadius, angle), pointAtAngle (centre, outerRadius, angle) };
}

void drawScrewHead (juce::Graphics& g, juce::Point<float> centre, float radius, float crossAngle)
{
    const auto head = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);

    // Countersink shadow on the panel.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (head.expanded (radius * 0.18f).translated (0.0f, radius * 0.08f));

    juce::ColourGradient metal (juce::Colour (0xffd9dde1), head.getX() + radius * 0.4f, head.getY() + radius * 0.3f, juce::Colour (0xff4a4f55), head.getRight() - radius * 0.2f, head.getBottom(), false);
    metal.addColour (0.5, juce::Colour (0xff8e959c));
    g.setGradientFill (metal);
    g.fillEllipse (head);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (head, radius * 0.08f);

    // The recessed cross, dark with a lit lower edge.
    const auto slotLength = radius * 1.25f;
    const auto slotWidth = radius * 0.26f;
    for (auto angle : { crossAngle, crossAngle + juce::MathConstants<float>::halfPi })
    {
        const auto along = juce::Line<float>::fromStartAndAngle (centre, slotLength * 0.5f, angle);
        // Reflecting the far end through the centre makes each slot run half its length either
        // side: radius 5 gives a slot 6.25 long.
        const auto start = centre * 2.0f - along.getEnd();
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        const juce::Point<float> litEdge { 0.0f, slotWidth * 0.35f };
        // The white line goes first, shifted down, and the dark slot drawn over it leaves only a
        // strip along the lower edge.
        g.drawLine ({ start + litEdge, along.getEnd() + litEdge }, slotWidth);
        g.setColour (juce::Colour (0xff1b1d20));
        g.drawLine ({ start, along.getEnd() }, slotWidth);
    }
}

void drawCentredText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre, juce::Colour colour)
{
    g.setFont (font);
    g.setColour (colour);
    // One font height of slack keeps drawText from squeezing the text: a 40-wide string at height
    // 10 gets a 50 by 14 box.
    const auto width = font.getStringWidthFloat (text) + font.getHeight();
    const auto area = juce::Rectangle<float> (width, font.getHeight() * 1.4f).withCentre (centre);
    g.drawText (text, area, juce::Justification::centred, false);
}
