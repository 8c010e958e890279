#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The typefaces of every text the plug-in's windows show. On Linux the framework finds a font by
    reading every font file of the machine, all at once, the first time any text is measured: with
    a desktop's set of fonts that holds the message thread for hundreds of milliseconds. There the
    window's texts take the typefaces the build embedded instead (a sans-serif, its bold, and a
    monospaced one for the fixed-pitch labels), whose glyphs are made one at a time as they are
    first drawn, and no font file of the machine is ever read. Elsewhere the system's fonts load
    one at a time anyway, and the texts keep them.

    While an instance of this class lives, the process's default look hands out those typefaces
    for every font, the framework's own dialogs and menus included. The plug-in's instances share
    one (juce::SharedResourcePointer); make it on the message thread. */
class WindowFonts
{
public:
    WindowFonts();
    ~WindowFonts();

    /** True where the texts use the embedded typefaces. */
    static constexpr bool embedded =
#if JUCE_LINUX || JUCE_BSD
        true;
#else
        false;
#endif

    /** The embedded typeface a font is drawn with: the monospaced one for a fixed-pitch font, else
        the sans-serif in the font's weight. Null where nothing is embedded. */
    static juce::Typeface::Ptr typefaceFor (const juce::Font& font);

private:
    struct Look final : juce::LookAndFeel_V4
    {
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    };

    Look look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowFonts)
};
