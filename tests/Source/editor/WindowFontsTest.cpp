/*
 * Checks, where WindowFonts embeds fonts, that every font the window and the framework ask for
 * resolves to the embedded typeface. It also checks that these typefaces measure, place and draw
 * text just as the framework's own typeface built from the same font file does.
 * compareWithTheFontFiles pairs each embedded typeface with its file's typeface and hands both to
 * a check. drawGlyph renders one character into a small picture, and compare counts the pixels
 * whose coverage disagrees. On Linux and BSD a further test gives EmbeddedTypeface::create a real
 * font file and some data that is not one.
 */
#include "Source/editor/WindowFonts.h"

#include <gtest/gtest.h>

#if JUCE_LINUX || JUCE_BSD
    #include "Source/editor/EmbeddedTypeface.h"
#endif

#include <cstdlib>
#include <functional>

namespace
{
// A font counts as embedded only when its typeface is the very object that
// WindowFonts::typefaceFor returns for it, not just one with the same name.
bool isEmbedded (const juce::Font& font)
{
    const auto embedded = WindowFonts::typefaceFor (font);
    return embedded != nullptr && font.getTypefacePtr() == embedded;
}

/** Hands each font file the build embeds to compare: as the window's typeface, and as the
    framework's own FreeType typeface reads the installed file, which is what the window drew before
    it embedded its fonts. */
void compareWithTheFontFiles (const std::function<void (juce::Typeface& embedded, juce::Typeface& original)>& compare)
{
    // Each case pairs a font file named by the build with a font the window asks for. The "Courier
    // New" request must reach the monospaced file.
    const struct
    {
        const char* file;
        juce::Font font;
    } cases[] {
        { LUMORA_WINDOW_FONT_REGULAR, juce::Font (15.0f) },
        { LUMORA_WINDOW_FONT_BOLD, juce::Font (15.0f, juce::Font::bold) },
        { LUMORA_WINDOW_FONT_MONO, juce::Font ("Courier New", 15.0f, juce::Font::plain) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        juce::MemoryBlock data;
        // A failed ASSERT here leaves only this helper, skipping the remaining files, while the
        // test is still marked as failed.
        ASSERT_TRUE (juce::File (c.file).loadFileAsData (data));
        const auto original = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        ASSERT_NE (original, nullptr);
        ASSERT_TRUE (isEmbedded (c.font));
        compare (*c.font.getTypefacePtr(), *original);
    }
}

/** A character's glyph filled at 48 pixels to the font's height, its origin inside the picture. */
juce::Image drawGlyph (juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    // The glyph number comes from the typeface's own lookup. If that yields anything other than
    // one glyph, the outline stays empty and the picture stays blank.
    typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);
    juce::Path outline;
    if (glyphs.size() == 1)
        typeface.getOutlineForGlyph (glyphs.getFirst(), outline);

    // The picture is cleared and has a single channel, and only its alpha is read.
    juce::Image picture (juce::Image::SingleChannel, 96, 64, true);
    juce::Graphics g (picture);
    // Scales the unit-height outline to 48 pixels and moves it 8 pixels in and down, with the
    // baseline one scaled ascent lower. For example, an ascent of 0.75 puts the baseline at y = 8
    // + 36 = 44.
    g.fillPath (outline, juce::AffineTransform::scale (48.0f).translated (8.0f, 8.0f + 48.0f * typeface.getAscent()));
    return picture;
}

// The inked count shows how much the expected picture drew, so two blank pictures can be told
// apart from a real match.
struct Difference
{
    int inked = 0; // pixels the expected picture covers at least half
    int differ = 0; // pixels whose coverage differs by more than a rounding's worth
};

Difference compare (const juce::Image& drawn, const juce::Image& expected)
{
    Difference difference;
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
        {
            const auto want = expected.getPixelAt (x, y).getAlpha();
            difference.inked += want >= 128 ? 1 : 0;
            // The drawn picture is read at the expected picture's coordinates. Both come from
            // drawGlyph at 96 by 64, so their sizes agree.
            difference.differ += std::abs (drawn.getPixelAt (x, y).getAlpha() - want) > 8 ? 1 : 0;
        }
    return difference;
}
}

TEST (WindowFonts, HandsEveryFontOfTheWindowAndTheFrameworkAnEmbeddedTypeface)
{
    if constexpr (! WindowFonts::embedded)
        GTEST_SKIP() << "the system's fonts serve the window here";

    const juce::SharedResourcePointer<WindowFonts> fonts;
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();

    const struct
    {
        const char* what;
        juce::Font font;
        const char* name;
        bool bold;
    } cases[] {
        { "the default", juce::Font (15.0f), "DejaVu Sans", false },
        { "a regular style asked by name", juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"), "DejaVu Sans", false },
        { "bold", juce::Font (15.0f, juce::Font::bold), "DejaVu Sans", true },
        { "the address labels'", juce::Font ("Courier New", 7.0f, juce::Font::plain), "DejaVu Sans Mono", false },
        { "a family the machine may lack", juce::Font ("Arial", 12.0f, juce::Font::plain), "DejaVu Sans", false },
        { "the framework's monospaced default", juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain), "DejaVu Sans Mono", false },
        { "menus", look.getPopupMenuFont(), "DejaVu Sans", false },
        { "message box titles", look.getAlertWindowTitleFont(), "DejaVu Sans", true },
        { "message box texts", look.getAlertWindowMessageFont(), "DejaVu Sans", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto typeface = c.font.getTypefacePtr();
        ASSERT_TRUE (isEmbedded (c.font));
        EXPECT_EQ (typeface->getName(), c.name);
        EXPECT_EQ (typeface->getStyle() == "Bold", c.bold);
    }
}

TEST (WindowFonts, TheEmbeddedTypefacesMeasureTextAsTheFontFilesDo)
{
    if constexpr (! WindowFonts::embedded)
        GTEST_SKIP() << "nothing is embedded here";

    const juce::SharedResourcePointer<WindowFonts> fonts;

    // Kerned pairs (also beyond the first 256 characters: quotes, Ẁ and Ỳ), accents, names in
    // several scripts, and characters no font has.
    const juce::String texts[] {
        "AVATAR Ty. Wa",
        "Ignore zero Preset",
        "1 9 2\n",
        "Café Ünïcødé",
        juce::CharPointer_UTF8 ("\xe2\x80\x9c"
                                "AVATAR\xe2\x80\x9d L\xe2\x80\x99"
                                "A \xe1\xba\x80"
                                "A\xe1\xbb\xb2"),
        juce::CharPointer_UTF8 ("\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0 \xd4\xb5\xd6\x80\xd6\x87\xd5\xa1\xd5\xb6 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe1\x83\xa1\xe1\x83\x90\xe1\x83\xae\xe1\x83\x9a\xe1\x83\x98 \xe1\xbc\x88\xe1\xbf\xb7"),
        juce::String (juce::CharPointer_UTF8 ("Take \xe2\x85\xa2 x\xc2\xb2 \xe2\x8c\x98 \xe2\x9c\x93 \xe2\xa0\x81\xe2\xa3\xbf \xe4\xb8\xad")) + juce::String::charToString (0x10fffd),
    };

    // The check runs once for each of the three files, with the embedded typeface and the file's
    // own typeface.
    compareWithTheFontFiles ([&] (juce::Typeface& embedded, juce::Typeface& original)
                             {
        EXPECT_FLOAT_EQ (embedded.getAscent(), original.getAscent());
        for (const auto& text : texts)
        {
            SCOPED_TRACE (text);
            EXPECT_NEAR (embedded.getStringWidth (text), original.getStringWidth (text), 1.0e-4f);

            juce::Array<int> glyphs, expectedGlyphs;
            juce::Array<float> offsets, expectedOffsets;
            embedded.getGlyphPositions (text, glyphs, offsets);
            original.getGlyphPositions (text, expectedGlyphs, expectedOffsets);
            // The offset counts must match first, so the loop stays within both arrays. Checking
            // every offset keeps a kerned pair that widens one character and narrows another from
            // cancelling out in the total width.
            ASSERT_EQ (offsets.size(), expectedOffsets.size());
            for (int i = 0; i < offsets.size(); ++i)
                EXPECT_NEAR (offsets[i], expectedOffsets[i], 1.0e-4f) << "after character " << i;
        } });
}

TEST (WindowFonts, TheEmbeddedTypefacesDrawEveryCharacterAsTheFontFilesDo)
{
    if constexpr (! WindowFonts::embedded)
        GTEST_SKIP() << "nothing is embedded here";

    const juce::SharedResourcePointer<WindowFonts> fonts;

    // The scripts and signs of names that users gave presets, folders and units; the monospaced
    // file lacks some of them and draws its mark for a missing glyph there, as the last two do in
    // every file.
    const struct
    {
        const char* what;
        juce::juce_wchar character;
    } characters[] {
        { "Latin", 'g' },
        { "Latin with an accent", 0x00c4 },
        { "Cyrillic", 0x0416 },
        { "Hebrew", 0x05d0 },
        { "Hebrew", 0x05e9 },
        { "Arabic", 0x0627 },
        { "Arabic", 0x0628 },
        { "Armenian", 0x0531 },
        { "Armenian", 0x0584 },
        { "Georgian", 0x10d0 },
        { "Greek Extended", 0x1f00 },
        { "Greek Extended", 0x1ffc },
        { "superscript two", 0x00b2 },
        { "superscript four", 0x2074 },
        { "Roman numeral one", 0x2160 },
        { "Roman numeral twelve", 0x216b },
        { "place of interest sign", 0x2318 },
        { "check mark", 0x2713 },
        { "Braille", 0x2801 },
        { "Braille", 0x28ff },
        { "a space", ' ' },
        { "a CJK character no file holds", 0x4e2d },
        { "a character no font has", 0x10fffd },
    };

    // For each file, every listed character must have the same width and the same drawing as in
    // the file's own typeface.
    compareWithTheFontFiles ([&] (juce::Typeface& embedded, juce::Typeface& original)
                             {
        for (const auto& [what, character] : characters)
        {
            SCOPED_TRACE (juce::String (what) + " U+" + juce::String::toHexString (static_cast<int> (character)));
            const auto text = juce::String::charToString (character);
            // Each single character's width must match exactly, not just within a tolerance.
            EXPECT_FLOAT_EQ (embedded.getStringWidth (text), original.getStringWidth (text));

            const auto expected = drawGlyph (original, character);
            // Both glyphs pass through the same drawGlyph, so any pixel difference comes from the
            // outlines or the ascent alone.
            const auto difference = compare (drawGlyph (embedded, character), expected);
            // No pixel may differ; the inked count is printed to show how large the glyph that
            // disagreed was.
            EXPECT_EQ (difference.differ, 0) << "of " << difference.inked << " inked pixels";
            // A space inks nothing. Every other character must cover more than 20 pixels, which
            // keeps two blank pictures from passing as equal.
            if (character != ' ')
            {
                EXPECT_GT (difference.inked, 20) << "a glyph or the mark for a missing one";
            }
        } });
}

#if JUCE_LINUX || JUCE_BSD
// Checks that create reads a real font file along with its family name, and returns null for data
// that is not a whole font file.
TEST (EmbeddedTypeface, ReadsAFontFileAndRefusesOtherData)
{
    juce::MemoryBlock font;
    ASSERT_TRUE (juce::File (LUMORA_WINDOW_FONT_MONO).loadFileAsData (font));
    const auto typeface = EmbeddedTypeface::create (font.getData(), font.getSize());
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "DejaVu Sans Mono");

    // Copies the first size bytes of the font file.
    const auto cut = [&] (std::size_t size)
    { return juce::MemoryBlock (font.getData(), size); };
    // The cases are empty data, a 22-byte text, the first 12 bytes of the file and its first half.
    // Each must make create return null.
    const struct
    {
        const char* what;
        juce::MemoryBlock data;
    } notFonts[] {
        { "nothing", {} },
        { "a text", juce::MemoryBlock ("not a font file at all", 22) },
        { "the file's header alone", cut (12) },
        { "the file's first half", cut (font.getSize() / 2) },
    };
    for (const auto& c : notFonts)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (EmbeddedTypeface::create (c.data.getData(), c.data.getSize()), nullptr);
    }
}
#endif
