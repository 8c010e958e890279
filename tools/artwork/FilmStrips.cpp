#include "Artwork.h"
#include "DrawingHelpers.h"
#include "Palette.h"
#include "PanelLayout.h"

#include <cmath>

namespace
{
// The knob, in pixels of one 250-pixel frame (the frame shows 60 window units).
constexpr float knobPixelsPerUnit = static_cast<float> (pictureSize::knobFrame) / layout::knobSize;
constexpr float skirtRadius = layout::knobBodyRadius * knobPixelsPerUnit;
constexpr float capRadius = skirtRadius * 0.76f;
constexpr float gripInnerRadius = capRadius + 4.0f;
constexpr int gripRidges = 44;

/** The parts of the knob that do not turn: its shadow, the body's shading and the cap's light. */
juce::Image drawKnobBody()
{
    const auto size = pictureSize::knobFrame;
    return paintImage (size, size, true, [] (juce::Graphics& g)
                       {
        const juce::Point<float> centre { size * 0.5f, size * 0.5f };
        const auto circle = [centre] (float radius) { return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre); };

        // Soft shadow cast down onto the panel, kept inside the scale's inner radius.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), centre.x, centre.y + 5.0f,
                                                 juce::Colours::black.withAlpha (0.0f), centre.x, centre.y + skirtRadius + 10.0f, true));
        g.fillEllipse (circle (skirtRadius + 9.0f).translated (0.0f, 4.0f));

        // Skirt: satin black, lit from above.
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff44494f), centre.y - skirtRadius, juce::Colour (0xff0c0d0f), centre.y + skirtRadius));
        g.fillEllipse (circle (skirtRadius));
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.45f), centre.y - skirtRadius,
                                                           juce::Colours::white.withAlpha (0.0f), centre.y));
        g.drawEllipse (circle (skirtRadius - 1.0f), 2.0f);

        // Cap: a dark turned face with a bevelled edge.
        g.setColour (juce::Colour (0xff08090a));
        g.fillEllipse (circle (capRadius + 2.5f));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b4046), centre.x - capRadius * 0.5f, centre.y - capRadius,
                                                 juce::Colour (0xff15171a), centre.x + capRadius * 0.4f, centre.y + capRadius, false));
        g.fillEllipse (circle (capRadius));

        for (float radius = 3.0f; radius < capRadius; radius += 2.5f)
        {
            g.setColour ((static_cast<int> (radius) % 2 == 0 ? juce::Colours::white : juce::Colours::black).withAlpha (0.05f));
            g.drawEllipse (circle (radius), 1.0f);
        }

        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), centre.x - capRadius * 0.35f, centre.y - capRadius * 0.55f,
                                                 juce::Colours::white.withAlpha (0.0f), centre.x - capRadius * 0.35f, centre.y + capRadius * 0.2f, true));
        g.fillEllipse (circle (capRadius));

        g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.35f), centre.y - capRadius,
                                                           juce::Colours::white.withAlpha (0.0f), centre.y + capRadius * 0.3f));
        g.drawEllipse (circle (capRadius - 0.8f), 1.6f); });
}

/** The parts that turn with the value: the grip's ridges and the white pointer. */
void drawKnobTurningParts (juce::Graphics& g, juce::Point<float> centre, float angle)
{
    for (int ridge = 0; ridge < gripRidges; ++ridge)
    {
        const auto ridgeAngle = angle + juce::MathConstants<float>::twoPi * static_cast<float> (ridge) / gripRidges;
        const auto facingLight = 0.5f + 0.5f * std::cos (ridgeAngle); // ridges at the top catch the light
        g.setColour (juce::Colours::white.withAlpha (0.05f + 0.2f * facingLight));
        g.drawLine (radialLine (centre, gripInnerRadius, skirtRadius - 2.0f, ridgeAngle), 1.6f);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawLine (radialLine (centre, gripInnerRadius, skirtRadius - 2.0f, ridgeAngle + 0.05f), 1.4f);
    }

    // Pointer: a white line on the cap running out across the skirt.
    const auto pointer = radialLine (centre, capRadius * 0.28f, skirtRadius - 1.5f, angle);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawLine (pointer, 9.0f);
    g.setColour (juce::Colour (0xfff6f4ee));
    g.drawLine (pointer, 6.0f);
}

// The loading animation: an amber comet running round a faint ring, readable on black and on white.
constexpr float loadingRingRadius = 96.0f;
constexpr float loadingRingThickness = 16.0f;
constexpr int cometSegments = 36;
constexpr float cometLength = 0.9f * juce::MathConstants<float>::pi;

void drawLoadingFrame (juce::Graphics& g, juce::Point<float> centre, float turn)
{
    juce::Path ring;
    ring.addCentredArc (centre.x, centre.y, loadingRingRadius, loadingRingRadius, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
    g.setColour (juce::Colour (0xff808890).withAlpha (0.3f));
    g.strokePath (ring, juce::PathStrokeType (loadingRingThickness));

    const auto head = turn * juce::MathConstants<float>::twoPi;
    for (int segment = 0; segment < cometSegments; ++segment)
    {
        const auto from = head - cometLength * static_cast<float> (segment + 1) / cometSegments;
        const auto to = head - cometLength * static_cast<float> (segment) / cometSegments;
        juce::Path piece;
        piece.addCentredArc (centre.x, centre.y, loadingRingRadius, loadingRingRadius, 0.0f, from, to + 0.01f, true);
        g.setColour (palette::accent.withAlpha (std::pow (1.0f - static_cast<float> (segment) / cometSegments, 1.6f)));
        g.strokePath (piece, juce::PathStrokeType (loadingRingThickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    g.setColour (juce::Colour (0xffffe2b0));
    g.fillEllipse (juce::Rectangle<float> (loadingRingThickness * 1.3f, loadingRingThickness * 1.3f).withCentre (pointAtAngle (centre, loadingRingRadius, head)));

    // A slow breathing dot in the middle: two breaths per turn, so the loop closes on itself.
    const auto breath = 0.5f + 0.5f * std::sin (2.0f * head);
    g.setColour (palette::accent.withAlpha (0.25f + 0.5f * breath));
    const auto dot = 18.0f + 10.0f * breath;
    g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (centre));
}
}

juce::Image drawKnobFilmStrip()
{
    using namespace pictureSize;
    const auto body = drawKnobBody();
    return paintImage (knobFrame, knobFrame * knobFrames, true, [&] (juce::Graphics& g)
                       {
        for (int frame = 0; frame < knobFrames; ++frame)
        {
            const juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (0, frame * knobFrame);
            g.reduceClipRegion (0, 0, knobFrame, knobFrame);
            g.drawImageAt (body, 0, 0);
            const auto position = static_cast<float> (frame) / static_cast<float> (knobFrames - 1);
            drawKnobTurningParts (g, { knobFrame * 0.5f, knobFrame * 0.5f }, layout::knobAngle (position));
        } });
}

juce::Image drawLoadingFilmStrip()
{
    using namespace pictureSize;
    return paintImage (loadingFrame, loadingFrame * loadingFrames, true, [&] (juce::Graphics& g)
                       {
        for (int frame = 0; frame < loadingFrames; ++frame)
        {
            const juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (0, frame * loadingFrame);
            g.reduceClipRegion (0, 0, loadingFrame, loadingFrame);
            // Frame k is k/150 of a turn, so the last frame runs straight on into the first.
            drawLoadingFrame (g, { loadingFrame * 0.5f, loadingFrame * 0.5f }, static_cast<float> (frame) / loadingFrames);
        } });
}
