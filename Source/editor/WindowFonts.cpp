#include "WindowFonts.h"

#include "EmbeddedTypeface.h"

#if JUCE_LINUX || JUCE_BSD
    #include <BinaryData.h>
#endif

namespace
{
struct EmbeddedFaces
{
    juce::Typeface::Ptr sans, sansBold, mono;

    static const EmbeddedFaces& get()
    {
        // Made once per process, on first use, from the bytes compiled into the library.
        static const EmbeddedFaces faces;
        return faces;
    }

private:
    EmbeddedFaces()
    {
#if JUCE_LINUX || JUCE_BSD
        sans = EmbeddedTypeface::create ("Lumora Sans", "Regular", BinaryData::windowSans_typeface, BinaryData::windowSans_typefaceSize);
        sansBold = EmbeddedTypeface::create ("Lumora Sans", "Bold", BinaryData::windowSansBold_typeface, BinaryData::windowSansBold_typefaceSize);
        mono = EmbeddedTypeface::create ("Lumora Mono", "Regular", BinaryData::windowMono_typeface, BinaryData::windowMono_typefaceSize);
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
