#include "WindowFonts.h"

#include <juce_graphics/juce_graphics.h>

#include <mutex>

void prepareWindowFonts()
{
    static std::once_flag prepared;
    std::call_once (prepared, []
                    {
                        // The window's labels, buttons and text fields use the default typeface,
                        // plain and bold; each glyph is loaded the first time it is measured.
                        juce::String printable;
                        for (juce::juce_wchar c = 0x20; c < 0x7f; ++c)
                            printable += juce::String::charToString (c);
                        juce::Font (15.0f).getStringWidthFloat (printable);
                        juce::Font (15.0f, juce::Font::bold).getStringWidthFloat (printable); });
}
