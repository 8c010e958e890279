#include "WindowFonts.h"

#include <juce_graphics/juce_graphics.h>

#include <mutex>

void prepareWindowFonts()
{
    static std::once_flag prepared;
    std::call_once (prepared, []
                    {
                        // The window's labels, buttons and text fields use the default typeface,
                        // plain and bold.
                        juce::Font (15.0f).getStringWidthFloat ("LumoraRC");
                        juce::Font (15.0f, juce::Font::bold).getStringWidthFloat ("LumoraRC"); });
}
