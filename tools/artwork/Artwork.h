#pragma once

#include <juce_graphics/juce_graphics.h>

/** The typefaces the pictures are lettered in, loaded from font files so that every build draws the
    same glyphs whatever else the machine has installed. */
struct ArtworkFonts
{
    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr bold;

    juce::Font plain (float height) const { return juce::Font (regular).withHeight (height); }
    juce::Font strong (float height) const { return juce::Font (bold).withHeight (height); }
};

// One function per embedded picture; each returns the finished image at its final pixel size.
juce::Image drawFrontPanel (const ArtworkFonts&);
juce::Image drawKnobFilmStrip();
juce::Image drawLoadingFilmStrip();
juce::Image drawNotFoundPicture (const ArtworkFonts&);
juce::Image drawMeterBezel();
juce::Image drawLamp (bool lit);
juce::Image drawLever (bool pointingDown);
juce::Image drawAboutLogo (const ArtworkFonts&);
juce::Image drawPresetPageBackground();
juce::Image drawFolderIcon();

/** Sizes the pictures must have: the code that shows them derives frame counts and placements
    from them. */
namespace pictureSize
{
constexpr int frontPanelWidth = 2465, frontPanelHeight = 450;
constexpr int knobFrame = 250, knobFrames = 180;
constexpr int loadingFrame = 300, loadingFrames = 150;
constexpr int notFound = 300;
constexpr int meterBezel = 709;
constexpr int lamp = 236;
constexpr int lever = 150;
constexpr int logoWidth = 230, logoHeight = 80;
constexpr int presetPageWidth = 2560, presetPageHeight = 1600;
constexpr int folderIcon = 1600;
}
