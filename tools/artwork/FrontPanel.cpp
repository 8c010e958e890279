/*
 * Paints the opaque front panel in window units and scales it to the picture's pixel size, so the
 * positions taken from the layout and product-design tables match the editor window.
 * drawFrontPanel lays down layers in order, each over the last: brushed metal, lit and shadowed
 * edges, the control plate's engraved outline, ear screws, the meter face, then for each knob its
 * scale, label and lamp socket, and last the legends, switch captions and product lettering. The
 * helpers take window-unit coordinates and depend on the scaling transform being set before they
 * draw.
 */
#include "Artwork.h"
#include "DrawingHelpers.h"
#include "Palette.h"
#include "PanelLayout.h"

#include "Globale module/GlobalData/ProductDesign.h"

#include <cmath>

namespace
{
// The raised control plate that carries the knobs, the switches and the meter.
const juce::Rectangle<float> controlPlate { 48.0f, 3.0f, 620.0f, 139.0f };

// Rack-ear screws at both ends of the panel.
const juce::Point<float> earScrews[] { { 22.0f, 36.0f }, { 22.0f, 118.0f }, { 778.0f, 40.0f }, { 778.0f, 118.0f } };
constexpr float earScrewRadius = 5.0f;

// Product name and maker, right of the meter above the Deactivate switch.
const juce::Point<float> productNameCentre { 733.0f, 54.0f };
const juce::Point<float> makerNameCentre { 733.0f, 67.0f };
const juce::Point<float> productKindCentre { 733.0f, 80.0f };

// Captions of the knob rows.
const juce::Point<float> eqLegendCentre { 109.0f, 42.0f };
const juce::Point<float> compLegendCentre { 147.0f, 104.0f };

// Lamps of the switches are drawn 24 units wide in their 40-unit box; captions go below them.
constexpr float lampCaptionDrop = 16.8f;
constexpr float knobLabelDrop = 23.8f; // below a knob's centre, between the scale's ends
// Font heights in window units; the panel transform scales them with everything else.
constexpr float knobLabelHeight = 7.0f;
constexpr float captionHeight = 6.6f;

// unitsPerPixel is one output pixel row measured in window units, so each grain row and each
// streak covers exactly one pixel row.
void drawBrushedBackground (juce::Graphics& g, juce::Rectangle<float> area, float unitsPerPixel)
{
    g.setGradientFill (juce::ColourGradient::vertical (palette::panelTop, area.getY(), palette::panelBottom, area.getBottom()));
    g.fillRect (area);

    // Brushed grain: whole-row streaks of a slightly lighter or darker shade, one pixel high.
    juce::Random random (0x5eed);
    // The fixed seed gives the same grain in every build; rows and streaks share one random
    // sequence, so adding or reordering a draw changes all grain after it.
    for (float y = area.getY(); y < area.getBottom(); y += unitsPerPixel)
    {
        const auto shade = random.nextFloat() * 2.0f - 1.0f;
        // shade lies in [-1, 1): its sign picks a lighter or darker streak and its size the
        // strength, at most 0.035 alpha.
        g.setColour ((shade > 0 ? juce::Colours::white : juce::Colours::black).withAlpha (std::abs (shade) * 0.035f));
        g.fillRect (juce::Rectangle<float> (area.getX(), y, area.getWidth(), unitsPerPixel));
    }

    for (int streak = 0; streak < 260; ++streak)
    {
        const auto y = area.getY() + random.nextFloat() * area.getHeight();
        const auto x = area.getX() + random.nextFloat() * area.getWidth();
        // Streaks run 60 to 320 units from a random start, and the image edge clips those that
        // begin near the right.
        const auto length = 60.0f + random.nextFloat() * 260.0f;
        g.setColour (juce::Colours::white.withAlpha (0.015f + random.nextFloat() * 0.03f));
        g.fillRect (juce::Rectangle<float> (x, y, length, unitsPerPixel));
    }
}

void drawEngravedOutline (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawRoundedRectangle (area, corner, 0.6f);
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.drawRoundedRectangle (area.translated (0.0f, 0.6f), corner, 0.4f);
}

void drawKnobScale (juce::Graphics& g, juce::Point<float> centre)
{
    // A shallow recess the knob sits in.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), centre.x, centre.y, juce::Colours::black.withAlpha (0.0f), centre.x + layout::scaleInnerRadius, centre.y, true));
    // The recess fades from 0.45 black at the centre to clear at scaleInnerRadius, where the ticks
    // begin.
    g.fillEllipse (juce::Rectangle<float> (layout::scaleInnerRadius * 2.0f, layout::scaleInnerRadius * 2.0f).withCentre (centre));

    // step runs 0 to 40 inclusive, giving 41 ticks; every fourth, 11 in all, is a major tick
    // reaching scaleOuterRadius.
    constexpr int minorSteps = 40;
    for (int step = 0; step <= minorSteps; ++step)
    {
        const auto angle = layout::knobAngle (static_cast<float> (step) / minorSteps);
        const bool major = step % 4 == 0;
        const auto outer = major ? layout::scaleOuterRadius : layout::scaleInnerRadius + 1.7f;
        g.setColour (major ? palette::legend : palette::legendDim.withAlpha (0.8f));
        g.drawLine (radialLine (centre, layout::scaleInnerRadius, outer, angle), major ? 0.75f : 0.4f);
    }

    // End dots mark the two stops of the travel.
    for (auto angle : { layout::knobTravelStart, layout::knobTravelEnd })
    {
        g.setColour (palette::legend);
        // The dots sit 1.6 units beyond the outer radius, clear of the major ticks' ends.
        g.fillEllipse (juce::Rectangle<float> (1.3f, 1.3f).withCentre (pointAtAngle (centre, layout::scaleOuterRadius + 1.6f, angle)));
    }
}

void drawLampSocket (juce::Graphics& g, juce::Rectangle<float> lamp)
{
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // Three layers: a faint light edge offset down and right, a black rim 0.6 units wide, and the
    // dark red glass inset 0.8 units.
    g.fillRect (lamp.expanded (0.6f).translated (0.3f, 0.4f));
    g.setColour (juce::Colour (0xff07080a));
    g.fillRect (lamp.expanded (0.6f));
    g.setColour (juce::Colour (0xff3a0d0b));
    g.fillRect (lamp.reduced (0.8f));
}

void drawMeterFace (juce::Graphics& g, const ArtworkFonts& fonts)
{
    const auto face = layout::meterWindow.expanded (3.0f);
    g.setColour (palette::meterFace);
    g.fillRect (face);
    // The second fill shades a circle of radius 40 centred 30 units above the pivot, blending into
    // the face colour at its edge.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b3035), layout::needlePivot.x, layout::needlePivot.y - 30.0f, palette::meterFace, layout::needlePivot.x, layout::needlePivot.y - 70.0f, true));
    g.fillRect (face);

    const auto pivot = layout::needlePivot;
    // Dividing by pi turns a needle value into an angle from straight up: the +6 mark at 1.9 sits
    // about 0.605 radians right, the -20 mark at -2.05 about 0.653 left.
    const auto angleOf = [] (float needleValue)
    { return needleValue / juce::MathConstants<float>::pi; };
    constexpr float arcRadius = 32.5f;

    // Red zone from the 0 mark to the end of the travel.
    juce::Path red;
    // The red arc starts at the 0 mark's value, 0.3, where the scale arc stops, and overshoots the
    // maximum by 0.03 radians, 1.2 units outside the scale arc.
    red.addCentredArc (pivot.x, pivot.y, arcRadius + 1.2f, arcRadius + 1.2f, 0.0f, angleOf (0.3f), angleOf (layout::needleValueAtMaximum) + 0.03f, true);
    g.setColour (palette::meterRed);
    g.strokePath (red, juce::PathStrokeType (2.2f));

    juce::Path arc;
    arc.addCentredArc (pivot.x, pivot.y, arcRadius, arcRadius, 0.0f, angleOf (layout::needleValueAtMinimum) - 0.03f, angleOf (0.3f), true);
    g.setColour (palette::meterScale);
    g.strokePath (arc, juce::PathStrokeType (0.45f));

    // Marks at the meter table's calibration points.
    const struct
    {
        float needleValue;
        const char* text;
    } marks[] { { -2.05f, "-20" }, { -1.25f, "-10" }, { -0.5f, "-5" }, { 0.3f, "0" }, { 1.1f, "+3" }, { 1.9f, "+6" } };

    for (const auto& mark : marks)
    {
        const auto angle = angleOf (mark.needleValue);
        // The 0 mark's value, 0.3, is above zero, so it is drawn red along with +3 and +6.
        const bool hot = mark.needleValue > 0.0f;
        g.setColour (hot ? palette::meterRed : palette::meterScale);
        g.drawLine (radialLine (pivot, arcRadius - 1.0f, arcRadius + 3.2f, angle), 0.6f);
        drawCentredText (g, mark.text, fonts.strong (4.4f), pointAtAngle (pivot, arcRadius + 7.0f, angle), hot ? palette::meterRed : palette::meterScale);
    }

    for (float value = layout::needleValueAtMinimum; value < layout::needleValueAtMaximum; value += 0.2f)
    {
        g.setColour (palette::meterScale.withAlpha (0.7f));
        g.drawLine (radialLine (pivot, arcRadius, arcRadius + 1.6f, angleOf (value)), 0.3f);
    }

    drawCentredText (g, "VU", fonts.strong (6.0f), { pivot.x, pivot.y - 14.0f }, palette::meterScale.withAlpha (0.85f));
}

void drawSwitchCaption (juce::Graphics& g, const ArtworkFonts& fonts, juce::Rectangle<float> box, const juce::String& text)
{
    // Captions hang 16.8 units below the switch box's centre, under its lamp, lettered at 0.92
    // width.
    drawCentredText (g, text, fonts.strong (captionHeight).withHorizontalScale (0.92f), box.getCentre().translated (0.0f, lampCaptionDrop), palette::legend);
}
}

juce::Image drawFrontPanel (const ArtworkFonts& fonts)
{
    using namespace pictureSize;
    // Made without alpha: the gradient fill below covers every pixel.
    return paintImage (frontPanelWidth, frontPanelHeight, false, [&] (juce::Graphics& g)
                       {
        const auto scaleX = static_cast<float> (frontPanelWidth) / layout::windowWidth;
        const auto scaleY = static_cast<float> (frontPanelHeight) / layout::windowHeight;
        // From here on every coordinate is in window units; x and y scale separately.
        g.addTransform (juce::AffineTransform::scale (scaleX, scaleY));

        const juce::Rectangle<float> window { layout::windowWidth, layout::windowHeight };
        // 1/scaleY is one pixel row in window units, for instance a third of a unit if the window
        // were 150 units high.
        drawBrushedBackground (g, window, 1.0f / scaleY);

        // Lit top edge and shadowed bottom edge of the panel.
        g.setColour (juce::Colours::white.withAlpha (0.16f));
        g.fillRect (window.withHeight (0.7f));
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (window.withTop (window.getBottom() - 0.8f));

        drawEngravedOutline (g, controlPlate, 3.0f);

        for (auto screw : earScrews)
            drawScrewHead (g, screw, earScrewRadius, 0.35f);

        drawMeterFace (g, fonts);

        const ProductDesign design;
        for (int knob = 0; knob < design.knobCount; ++knob)
        {
            const auto rect = design.getKnobRect (knob);
            // ProductDesign gives integer rectangles; x 10, y 20, 60 by 60 has its float centre at
            // (40, 50), where both scale and label are placed.
            const auto centre = juce::Rectangle<int> (rect.x, rect.y, rect.w, rect.h).toFloat().getCentre();
            drawKnobScale (g, centre);
            drawCentredText (g, design.getKnobLabel (knob), fonts.strong (knobLabelHeight).withHorizontalScale (0.9f),
                             centre.translated (0.0f, knobLabelDrop), palette::legend);

            const auto lamp = design.getMarkRect (knob);
            drawLampSocket (g, juce::Rectangle<int> (lamp.x, lamp.y, lamp.w, lamp.h).toFloat());
        }

        drawCentredText (g, "EQ", fonts.strong (6.5f), eqLegendCentre, palette::accent);
        drawCentredText (g, "COMP", fonts.strong (6.5f), compLegendCentre, palette::accent);

        drawSwitchCaption (g, fonts, layout::bypassSwitch, "Bypass");
        drawSwitchCaption (g, fonts, layout::hz60Switch, "60 Hz");
        drawSwitchCaption (g, fonts, layout::hz120Switch, "120 Hz");
        drawSwitchCaption (g, fonts, layout::eqCompSwitch, "EQ/Comp");

        // withSize keeps the box's top-left and shrinks it to the lever's share, so the caption
        // centres under the lever rather than the whole box.
        const auto lever = layout::deactivateSwitch.withSize (layout::deactivateSwitch.getWidth() * layout::leverShareOfBox,
                                                              layout::deactivateSwitch.getHeight() * layout::leverShareOfBox);
        drawCentredText (g, "Deactivate", fonts.strong (captionHeight).withHorizontalScale (0.92f),
                         { lever.getCentreX(), lever.getBottom() + 4.5f }, palette::legend);

        drawCentredText (g, "LumoraRC", fonts.strong (13.0f), productNameCentre, palette::legend);
        g.setColour (palette::accent);
        // An accent rule 58 by 0.7 units, 6.8 units below the product name's centre.
        g.fillRect (juce::Rectangle<float> (58.0f, 0.7f).withCentre (productNameCentre.translated (0.0f, 6.8f)));
        drawCentredText (g, "Quellmar", fonts.plain (6.0f).withExtraKerningFactor (0.08f), makerNameCentre, palette::legendDim);
        drawCentredText (g, juce::String::fromUTF8 ("EQUALISER \xc2\xb7 COMPRESSOR"), fonts.strong (4.2f).withExtraKerningFactor (0.12f),
                         productKindCentre, palette::accent.withAlpha (0.85f)); });
}
