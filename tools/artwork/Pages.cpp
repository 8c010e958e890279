/*
 * Paints the not-found picture, the about box's logo, the preset page's backdrop and the folder
 * icon, each a paintImage lambda drawing in pixels. The not-found picture and the logo take their
 * text's fonts from the caller. The local drawUnitIcon derives every measure from its box, so the
 * not-found picture can place it at any size.
 */
#include "Artwork.h"
#include "DrawingHelpers.h"
#include "Palette.h"

#include <cmath>

namespace
{
juce::Rectangle<float> circleAround (juce::Point<float> centre, float radius)
{
    return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
}

/** A small rack unit with two knobs and a lamp, the product's icon. */
void drawUnitIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour body, juce::Colour detail)
{
    g.setColour (body);
    // Measures follow the box's height: corners 0.12, knob radius 0.26, strokes 0.07; a 40-pixel
    // box gives knobs of radius 10.4.
    g.fillRoundedRectangle (area, area.getHeight() * 0.12f);
    g.setColour (detail);
    const auto knobRadius = area.getHeight() * 0.26f;
    for (auto x : { 0.3f, 0.55f })
    {
        const juce::Point<float> centre { area.getX() + area.getWidth() * x, area.getCentreY() };
        g.drawEllipse (circleAround (centre, knobRadius), area.getHeight() * 0.07f);
        // getPointOnCircumference measures clockwise from 12 o'clock, so each pointer leans 0.6
        // radians right of straight up.
        g.drawLine (juce::Line<float> (centre, centre.getPointOnCircumference (knobRadius, 0.6f)), area.getHeight() * 0.07f);
    }
    g.setColour (palette::accent);
    g.fillEllipse (circleAround ({ area.getX() + area.getWidth() * 0.8f, area.getCentreY() }, area.getHeight() * 0.12f));
}
}

juce::Image drawNotFoundPicture (const ArtworkFonts& fonts)
{
    const auto size = static_cast<float> (pictureSize::notFound);
    return paintImage (pictureSize::notFound, pictureSize::notFound, true, [&] (juce::Graphics& g)
                       {
        const juce::Point<float> centre { size * 0.5f, size * 0.5f };

        g.setColour (palette::brand);
        g.fillEllipse (circleAround (centre, size * 0.48f));

        // Radio waves that reach nothing, above the unit.
        for (int wave = 1; wave <= 3; ++wave)
        {
            juce::Path arc;
            // Radii 26, 52 and 78 pixels, fixed rather than scaled with size; alpha falls 0.55,
            // 0.35, 0.15 outwards.
            const auto radius = 26.0f * static_cast<float> (wave);
            // Angles -0.7 to 0.7 about 12 o'clock keep each arc to the top of a circle centred at
            // 0.47 of the size, just above the icon's top at 0.52.
            arc.addCentredArc (centre.x, size * 0.47f, radius, radius, 0.0f, -0.7f, 0.7f, true);
            g.setColour (juce::Colours::white.withAlpha (0.75f - 0.2f * static_cast<float> (wave)));
            g.strokePath (arc, juce::PathStrokeType (9.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // The icon spans x 0.2 to 0.8 and y 0.52 to 0.69 of the picture.
        drawUnitIcon (g, { size * 0.2f, size * 0.52f, size * 0.6f, size * 0.17f }, juce::Colour (0xffe9edf1), palette::brand);

        // The question badge.
        const juce::Point<float> badge { size * 0.74f, size * 0.28f };
        g.setColour (palette::accent);
        g.fillEllipse (circleAround (badge, size * 0.12f));
        // The glyph is 0.2 of the size against the badge's 0.24 diameter, set 1 pixel low in it.
        drawCentredText (g, "?", fonts.strong (size * 0.2f), badge.translated (0.0f, 1.0f), palette::brand); });
}

juce::Image drawAboutLogo (const ArtworkFonts& fonts)
{
    using namespace pictureSize;
    return paintImage (logoWidth, logoHeight, true, [&] (juce::Graphics& g)
                       {
        // Emblem: a knob with its scale, drawn light for the dark band behind it.
        const juce::Point<float> emblem { 38.0f, 40.0f };
        g.setColour (juce::Colours::white);
        for (int step = 0; step <= 10; ++step)
        {
            // Eleven ticks across ±3π/4 radians, 270 degrees in steps of 0.471; steps 0, 5 and 10
            // reach 31 instead of 28.
            const auto angle = -2.356f + 4.712f * static_cast<float> (step) / 10.0f;
            g.drawLine (radialLine (emblem, 24.0f, step % 5 == 0 ? 31.0f : 28.0f, angle), 2.0f);
        }
        g.fillEllipse (circleAround (emblem, 19.0f));
        g.setColour (palette::brand);
        g.drawLine (radialLine (emblem, 5.0f, 16.0f, 0.9f), 4.0f);
        g.setColour (palette::accent);
        g.fillEllipse (circleAround (emblem, 4.0f));

        g.setColour (juce::Colours::white);
        g.setFont (fonts.strong (31.0f).withHorizontalScale (0.94f));
        // One line in a 152 x 40 box, squeezed horizontally to no less than 0.8 of its width
        // before it is cut short.
        g.drawFittedText ("LumoraRC", juce::Rectangle<int> (76, 10, 152, 40), juce::Justification::centredLeft, 1, 0.8f);
        g.setColour (palette::accent);
        g.fillRect (juce::Rectangle<float> (78.0f, 50.0f, 146.0f, 2.0f));
        g.setColour (juce::Colour (0xffc9d6e4));
        g.setFont (fonts.plain (15.0f));
        g.drawText ("Quellmar", juce::Rectangle<float> (78.0f, 54.0f, 146.0f, 20.0f), juce::Justification::centredLeft, false); });
}

juce::Image drawPresetPageBackground()
{
    using namespace pictureSize;
    return paintImage (presetPageWidth, presetPageHeight, false, [] (juce::Graphics& g)
                       {
        const auto width = static_cast<float> (presetPageWidth);
        const auto height = static_cast<float> (presetPageHeight);

        // Only the top-left part shows (about 1600 x 300 at the smallest window), at half opacity
        // over the page's blue; the texture is laid out to read there.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1d5a8f), 1300.0f, 60.0f, juce::Colour (0xff041a33), 0.0f, height, true));
        g.fillAll();

        g.setColour (juce::Colours::white.withAlpha (0.06f));
        for (float x = 0.0f; x < width; x += 40.0f)
            g.fillRect (juce::Rectangle<float> (x, 0.0f, 1.5f, height));
        for (float y = 0.0f; y < height; y += 40.0f)
            g.fillRect (juce::Rectangle<float> (0.0f, y, width, 1.5f));

        // A glowing equaliser curve across the visible band.
        juce::Path curve;
        for (float x = 0.0f; x <= width; x += 8.0f)
        {
            const auto t = x / width;
            // A baseline of 170 with a bump 70 up near t = 0.18, a dip 55 down near t = 0.45 and a
            // tanh step lifting the line by up to 80 around t = 0.7. At t = 0 the step adds about
            // 40, so y ≈ 210; at t = 0.18, y ≈ 140.
            const auto y = 170.0f - 70.0f * std::exp (-std::pow ((t - 0.18f) / 0.07f, 2.0f))
                           + 55.0f * std::exp (-std::pow ((t - 0.45f) / 0.1f, 2.0f)) - 40.0f * std::tanh ((t - 0.7f) * 8.0f);
            if (x == 0.0f)
                curve.startNewSubPath (x, y);
            else
                curve.lineTo (x, y);
        }
        // Wide and faint first, then narrower and stronger, building a glow around a bright
        // 4-pixel core.
        for (auto [thickness, alpha] : { std::pair { 26.0f, 0.08f }, { 12.0f, 0.18f }, { 4.0f, 0.7f } })
        {
            g.setColour (juce::Colour (0xff7fd8ff).withAlpha (alpha));
            g.strokePath (curve, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        } });
}

juce::Image drawFolderIcon()
{
    const auto size = static_cast<float> (pictureSize::folderIcon);
    return paintImage (pictureSize::folderIcon, pictureSize::folderIcon, true, [size] (juce::Graphics& g)
                       {
        const auto unit = size / 16.0f; // drawn on a 16-unit grid, the size it is shown at

        juce::Path back;
        // Tab and body in one path; the default non-zero filling merges their overlap into one
        // shape.
        back.addRoundedRectangle (1.0f * unit, 2.5f * unit, 6.0f * unit, 3.0f * unit, 0.8f * unit);
        back.addRoundedRectangle (1.0f * unit, 3.5f * unit, 14.0f * unit, 10.5f * unit, 1.0f * unit);
        g.setColour (juce::Colour (0xffd08a1e));
        g.fillPath (back);

        g.setColour (juce::Colour (0xfffff3dc));
        // The sheet spans y 4.6 to 10.6, so only its strip above the front's top at 6 units shows.
        g.fillRoundedRectangle (2.0f * unit, 4.6f * unit, 12.0f * unit, 6.0f * unit, 0.4f * unit);

        juce::Path front;
        front.addRoundedRectangle (1.0f * unit, 6.0f * unit, 14.0f * unit, 8.0f * unit, 1.0f * unit);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffffc85a), 6.0f * unit, juce::Colour (0xfff0a830), 14.0f * unit));
        g.fillPath (front);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        // A light lip 0.6 units below the front's top edge, 0.35 units tall.
        g.fillRect (juce::Rectangle<float> (2.0f * unit, 6.6f * unit, 12.0f * unit, 0.35f * unit)); });
}
