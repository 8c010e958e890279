/*
 * Paints the meter bezel, the indicator lamp and the toggle lever as pictures, each through
 * paintImage with a lambda that draws onto a square of the size pictureSize gives it. The bezel is
 * drawn in the 100-unit square of layout::meterBezel and scaled to pixels, so its hole lands where
 * layout::meterWindow puts the meter face. The lamp and lever are drawn in pixels and take their
 * state as a flag, so each state is its own picture. Each picture is built back to front: shadow,
 * body, then highlights.
 */
#include "Artwork.h"
#include "DrawingHelpers.h"
#include "Palette.h"
#include "PanelLayout.h"

namespace
{
// The bezel is drawn in window units relative to its own top-left corner.
constexpr float bezelPixelsPerUnit = static_cast<float> (pictureSize::meterBezel) / 100.0f;
// The plate spans x 7 to 93 and y 9 to 95 of the 100-unit box.
const juce::Rectangle<float> bezelFrame { 7.0f, 9.0f, 86.0f, 86.0f };
// Moved into the bezel's own units: 579 - 564 = 15 and 14 - (-5) = 19, so the hole is (15, 19, 71,
// 40) and ends at x 86, y 59, inside the plate.
const juce::Rectangle<float> bezelWindow = layout::meterWindow.translated (-layout::meterBezel.getX(), -layout::meterBezel.getY());
// Below the hole's bottom at y 59; with radius 4.5 the screw spans y 74.5 to 83.5.
const juce::Point<float> bezelScrew { 50.0f, 79.0f };
constexpr float bezelScrewRadius = 4.5f;

// Lamps: a chrome ring with an amber glass, 24 of the 40 units the switch box shows.
constexpr float lampCentre = pictureSize::lamp * 0.5f;
constexpr float lampRingRadius = pictureSize::lamp * 0.3f;
constexpr float lampGlassRadius = lampRingRadius * 0.78f;

// Levers: a chrome bat on a round nut, filling the 150-pixel picture.
constexpr float leverCentre = pictureSize::lever * 0.5f;
// Fixed pixel sizes: the tip reaches 58 + 13 = 71 pixels from the centre, inside the picture's
// 75-pixel half.
constexpr float leverNutRadius = 30.0f;
constexpr float leverLength = 58.0f;
constexpr float leverTipRadius = 13.0f;

juce::Rectangle<float> circleAround (juce::Point<float> centre, float radius)
{
    return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
}
}

juce::Image drawMeterBezel()
{
    const auto size = pictureSize::meterBezel;
    return paintImage (size, size, true, [] (juce::Graphics& g)
                       {
        // Dividing pictureSize::meterBezel by 100 maps the 100-unit box onto the whole picture, so
        // every coordinate below is in units.
        g.addTransform (juce::AffineTransform::scale (bezelPixelsPerUnit));

        juce::Path frame;
        frame.addRoundedRectangle (bezelFrame, 6.0f);
        frame.addRoundedRectangle (bezelWindow, 1.5f);
        // Even-odd filling turns the inner rectangle into a hole, so each fill of this path leaves
        // the window transparent.
        frame.setUsingNonZeroWinding (false);

        // Drop shadow onto the panel.
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        // Painted first and 1.2 units lower, so the plate drawn over it leaves only a shadow rim
        // below.
        g.fillPath (frame, juce::AffineTransform::translation (0.0f, 1.2f));

        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff3c4147), bezelFrame.getY(), palette::anodisedBlack, bezelFrame.getBottom()));
        g.fillPath (frame);

        // Bevels: the outer edge lit at the top, the window's edge lit at the bottom.
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.35f), bezelFrame.getY(),
                                                           juce::Colours::white.withAlpha (0.0f), bezelFrame.getCentreY()));
        // Reduced by 0.3, half the 0.6 stroke, so the highlight lies just inside the plate's edge
        // instead of straddling it.
        g.drawRoundedRectangle (bezelFrame.reduced (0.3f), 6.0f, 0.6f);
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        // Expanded by 0.6, half the 1.2 stroke, so the dark line's inner edge meets the hole
        // exactly and none of it covers the glass.
        g.drawRoundedRectangle (bezelWindow.expanded (0.6f), 1.8f, 1.2f);
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.drawLine (bezelWindow.getX() + 1.0f, bezelWindow.getBottom() + 1.3f, bezelWindow.getRight() - 1.0f, bezelWindow.getBottom() + 1.3f, 0.5f);

        // Shade the glass under the frame's upper edge and sides; the needle's path stays clear.
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.55f), bezelWindow.getY(),
                                                           juce::Colours::black.withAlpha (0.0f), bezelWindow.getY() + 3.0f));
        // Each band fades from dark at the hole's edge to clear 3 units in, or 2.5 for the sides.
        g.fillRect (bezelWindow.withHeight (3.0f));
        g.setGradientFill (juce::ColourGradient::horizontal (juce::Colours::black.withAlpha (0.45f), bezelWindow.getX(),
                                                             juce::Colours::black.withAlpha (0.0f), bezelWindow.getX() + 2.5f));
        g.fillRect (bezelWindow.withWidth (2.5f));
        g.setGradientFill (juce::ColourGradient::horizontal (juce::Colours::black.withAlpha (0.0f), bezelWindow.getRight() - 2.5f,
                                                             juce::Colours::black.withAlpha (0.45f), bezelWindow.getRight()));
        g.fillRect (bezelWindow.withLeft (bezelWindow.getRight() - 2.5f));

        drawScrewHead (g, bezelScrew, bezelScrewRadius, 0.6f); });
}

juce::Image drawLamp (bool lit)
{
    const auto size = pictureSize::lamp;
    return paintImage (size, size, true, [lit] (juce::Graphics& g)
                       {
        const juce::Point<float> centre { lampCentre, lampCentre };

        // Painted before the shadow and ring, which cover its middle, so only the halo beyond the
        // ring shows; it fades to clear at lampCentre, the picture's edge.
        if (lit)
        {
            // The glow spills onto the panel around the ring.
            g.setGradientFill (juce::ColourGradient (palette::accent.withAlpha (0.55f), centre.x, centre.y,
                                                     palette::accent.withAlpha (0.0f), centre.x + lampCentre, centre.y, true));
            g.fillEllipse (circleAround (centre, lampCentre));
        }

        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillEllipse (circleAround (centre.translated (0.0f, 4.0f), lampRingRadius + 3.0f));

        juce::ColourGradient chrome (juce::Colour (0xffeef1f4), centre.x - lampRingRadius * 0.6f, centre.y - lampRingRadius,
                                     juce::Colour (0xff3d4248), centre.x + lampRingRadius * 0.5f, centre.y + lampRingRadius, false);
        chrome.addColour (0.45, juce::Colour (0xff9aa1a8));
        g.setGradientFill (chrome);
        g.fillEllipse (circleAround (centre, lampRingRadius));
        g.setColour (juce::Colour (0xff0b0c0d));
        // A dark disc 3 pixels wider than the glass, left as a rim between chrome and glass once
        // the glass covers its middle.
        g.fillEllipse (circleAround (centre, lampGlassRadius + 3.0f));

        if (lit)
        {
            // The bright centre sits 0.15 glass radii above the middle; the unlit gradient centres
            // 0.2 radii below it instead.
            juce::ColourGradient glass (juce::Colour (0xfffff8e4), centre.x, centre.y - lampGlassRadius * 0.15f,
                                        juce::Colour (0xffe07b00), centre.x + lampGlassRadius, centre.y, true);
            glass.addColour (0.45, juce::Colour (0xffffc24a));
            g.setGradientFill (glass);
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a3a0c), centre.x, centre.y + lampGlassRadius * 0.2f,
                                                     juce::Colour (0xff1c1204), centre.x + lampGlassRadius, centre.y, true));
        }
        g.fillEllipse (circleAround (centre, lampGlassRadius));

        // The dome's reflection of the room light, top left.
        const auto shine = juce::Rectangle<float> (lampGlassRadius * 0.9f, lampGlassRadius * 0.55f)
                               .withCentre (centre.translated (-lampGlassRadius * 0.28f, -lampGlassRadius * 0.48f));
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (lit ? 0.7f : 0.45f), shine.getY(),
                                                           juce::Colours::white.withAlpha (0.0f), shine.getBottom()));
        g.fillEllipse (shine); });
}

juce::Image drawLever (bool pointingDown)
{
    const auto size = pictureSize::lever;
    return paintImage (size, size, true, [pointingDown] (juce::Graphics& g)
                       {
        const juce::Point<float> centre { leverCentre, leverCentre };
        // Only 0 or pi, so the tip lies leverLength from the pivot on one side or the other; the
        // horizontal across vector below is perpendicular to the bat only for these two angles.
        const auto direction = pointingDown ? juce::MathConstants<float>::pi : 0.0f;

        // Mounting nut with a dark washer.
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        // Washer shadow 3 pixels down and 4 wider than the nut; the dark centre drawn after covers
        // 55 % of the nut's radius, 16.5 pixels.
        g.fillEllipse (circleAround (centre.translated (0.0f, 3.0f), leverNutRadius + 4.0f));
        juce::ColourGradient nut (juce::Colour (0xffe8ebee), centre.x - leverNutRadius * 0.6f, centre.y - leverNutRadius,
                                  juce::Colour (0xff3a3f45), centre.x + leverNutRadius * 0.5f, centre.y + leverNutRadius, false);
        nut.addColour (0.5, juce::Colour (0xff8d949b));
        g.setGradientFill (nut);
        g.fillEllipse (circleAround (centre, leverNutRadius));
        g.setColour (juce::Colour (0xff1a1c1f));
        g.fillEllipse (circleAround (centre, leverNutRadius * 0.55f));

        const auto tip = pointAtAngle (centre, leverLength, direction);
        // The bat: tapering from the pivot to a round tip, with its shadow cast downwards. Shaft
        // and tip are filled one after the other so that their overlap cannot cancel out.
        const auto across = juce::Point<float> (1.0f, 0.0f);
        juce::Path shaft;
        // A trapezoid 18 pixels wide at the pivot and 2 x 0.55 x 13 = 14.3 at the tip, narrower
        // than the 26-pixel ball that caps it.
        shaft.startNewSubPath (centre + across * 9.0f);
        shaft.lineTo (tip + across * (leverTipRadius * 0.55f));
        shaft.lineTo (tip - across * (leverTipRadius * 0.55f));
        shaft.lineTo (centre - across * 9.0f);
        shaft.closeSubPath();
        juce::Path ball;
        ball.addEllipse (circleAround (tip, leverTipRadius));

        // 3 pixels right, and 9 down with the bat up against 6 with it down.
        const auto shadowOffset = juce::AffineTransform::translation (3.0f, pointingDown ? 6.0f : 9.0f);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillPath (shaft, shadowOffset);
        g.fillPath (ball, shadowOffset);

        // Both ends have y 0, so only x matters: chrome bands run along the vertical bat over 10
        // pixels either side of the pivot, and the end colours hold beyond.
        juce::ColourGradient chrome (juce::Colour (0xff5a6067), centre.x - 10.0f, 0.0f, juce::Colour (0xff4a4f55), centre.x + 10.0f, 0.0f, false);
        chrome.addColour (0.35, juce::Colour (0xfff4f6f8));
        chrome.addColour (0.6, juce::Colour (0xffa8afb6));
        g.setGradientFill (chrome);
        g.fillPath (shaft);
        g.fillPath (ball);

        const auto tipShine = circleAround (tip.translated (-leverTipRadius * 0.3f, -leverTipRadius * 0.35f), leverTipRadius * 0.35f);
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.fillEllipse (tipShine); });
}
