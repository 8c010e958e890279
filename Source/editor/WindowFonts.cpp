#include "WindowFonts.h"

#if JUCE_LINUX || JUCE_BSD
    #include "EmbeddedTypeface.h"

    #include <BinaryData.h>
#endif

namespace
{
struct EmbeddedFaces
{
    juce::Typeface::Ptr sans, sansBold, mono;

    static const EmbeddedFaces& get()
    {
        // Made once per process, on first use, from the font files compiled into the library.
        static const EmbeddedFaces faces;
        return faces;
    }

private:
    EmbeddedFaces()
    {
#if JUCE_LINUX || JUCE_BSD
        sans = EmbeddedTypeface::create (BinaryData::DejaVuSans_ttf, BinaryData::DejaVuSans_ttfSize);
        sansBold = EmbeddedTypeface::create (BinaryData::DejaVuSans_Bold_ttf, BinaryData::DejaVuSans_Bold_ttfSize);
        mono = EmbeddedTypeface::create (BinaryData::DejaVuSansMono_ttf, BinaryData::DejaVuSansMono_ttfSize);
        jassert (sans != nullptr && sansBold != nullptr && mono != nullptr);
#endif
    }
};

bool isFixedPitch (const juce::Font& font)
{
    // The window's address and MAC labels ask for "Courier New".
    const auto name = font.getTypefaceName();
    return name == juce::Font::getDefaultMonospacedFontName() || name.containsIgnoreCase ("Courier")
           || name.containsIgnoreCase ("Mono") || name.containsIgnoreCase ("Console");
}
}

WindowFonts::WindowFonts()
{
    if constexpr (embedded)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        // A face found for a font before now would stay in the framework's cache.
        juce::Typeface::clearTypefaceCache();
    }
}

WindowFonts::~WindowFonts()
{
    if constexpr (embedded)
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == &look)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

juce::Typeface::Ptr WindowFonts::typefaceFor (const juce::Font& font)
{
    const auto& faces = EmbeddedFaces::get();
    if (isFixedPitch (font))
        return faces.mono;
    return font.isBold() ? faces.sansBold : faces.sans;
}

juce::Typeface::Ptr WindowFonts::Look::getTypefaceForFont (const juce::Font& font)
{
    if (auto face = typefaceFor (font))
        return face;
    return LookAndFeel_V4::getTypefaceForFont (font);
}
