#include "WindowFonts.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <mutex>

namespace
{
// The printable characters, a few milliseconds' worth of glyphs per step.
constexpr int firstPrintable = 0x20;
constexpr int endOfPrintable = 0x7f;
constexpr int glyphsPerStep = 16;
constexpr int stepsPerStyle = (endOfPrintable - firstPrintable + glyphsPerStep - 1) / glyphsPerStep;
}

bool prepareWindowFonts()
{
    // Shared by every instance of the process.
    static std::mutex mutex;
    static int step = 0;

    const std::scoped_lock lock (mutex);
    if (step == 2 * stepsPerStyle)
        return true;

    // The window's labels, buttons and text fields use the default typeface, plain and bold.
    const auto style = step < stepsPerStyle ? juce::Font::plain : juce::Font::bold;
    const auto first = firstPrintable + (step % stepsPerStyle) * glyphsPerStep;
    juce::String glyphs;
    for (auto c = first; c < std::min (first + glyphsPerStep, endOfPrintable); ++c)
        glyphs += juce::String::charToString (static_cast<juce::juce_wchar> (c));
    juce::Font (15.0f, style).getStringWidthFloat (glyphs);

    return ++step == 2 * stepsPerStyle;
}
