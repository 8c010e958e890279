/*
 * Checks EmbeddedTypeface and EmbeddedTypefaceFormat against a tiny typeface that the test builds
 * itself. It then checks that, where WindowFonts::embedded holds, the fonts of the window and the
 * framework resolve to embedded typefaces that match the font files. smallTypeface writes a
 * three-glyph table and its path outlines through EmbeddedTypefaceFormat::write. The first two
 * tests read that data back, measure and draw from it, and feed damaged copies to parse and
 * create. The last two tests hold the shared WindowFonts while they look up fonts, and compare
 * each embedded typeface with one the framework makes from the file named by the build's font
 * macros.
 */
#include "Source/editor/WindowFonts.h"
#include "Source/editor/EmbeddedTypeface.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** A typeface of two glyphs (A and B, kerned closer) and the mark for a missing one. */
juce::MemoryBlock smallTypeface()
{
    // Each outline is a rectangle, written in juce::Path's own stream format into a block of its
    // own.
    const auto outline = [] (juce::Rectangle<float> box)
    {
        juce::Path path;
        path.addRectangle (box);
        juce::MemoryBlock stored;
        juce::MemoryOutputStream out (stored, false);
        path.writePathToStream (out);
        out.flush();
        return stored;
    };

    EmbeddedTypefaceFormat::Table table;
    table.ascent = 0.75f;
    // Entry 0 is the mark for a missing glyph. The advances (0.5, 0.6, 0.4) differ from the
    // outline widths below (0.4, 0.5, 0.3), so each check shows whether the advance or the outline
    // was read.
    table.glyphs = { { 0, 0.5f, 0, 0 }, { 'A', 0.6f, 0, 0 }, { 'B', 0.4f, 0, 0 } };
    table.kerning = { { 'A', 'B', -0.1f } };
    // The outlines follow the order of table.glyphs: the mark, then 'A', then 'B'.
    const std::vector<juce::MemoryBlock> outlines { outline ({ 0, -0.7f, 0.4f, 0.7f }), outline ({ 0, -0.7f, 0.5f, 0.7f }), outline ({ 0, -0.7f, 0.3f, 0.7f }) };

    juce::MemoryBlock data;
    juce::MemoryOutputStream out (data, false);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE (EmbeddedTypefaceFormat::write (table, outlines, out));
    out.flush();
    return data;
}

bool isEmbedded (const juce::Font& font)
{
    // A font counts as embedded only when its typeface object really is an EmbeddedTypeface, not
    // merely when its name matches.
    return dynamic_cast<EmbeddedTypeface*> (font.getTypefacePtr().get()) != nullptr;
}
}

TEST (EmbeddedTypeface, MeasuresAndDrawsWhatTheBuildWrote)
{
    const auto data = smallTypeface();
    const auto typeface = EmbeddedTypeface::create ("Small", "Regular", data.getData(), data.getSize());
    ASSERT_NE (typeface, nullptr);

    // Advances, kerning between a pair, and the missing mark's advance for a character it lacks.
    EXPECT_FLOAT_EQ (typeface->getStringWidth ("A"), 0.6f);
    // Kerning applies to the pair in order. "AB" is 0.6 + 0.4 - 0.1 = 0.9, while "BA" has no
    // kerning entry and sums to 0.6 + 0.4 = 1.0.
    EXPECT_FLOAT_EQ (typeface->getStringWidth ("AB"), 0.9f);
    EXPECT_FLOAT_EQ (typeface->getStringWidth ("BA"), 1.0f);
    // 'Z' is not in the table, so its width is the missing mark's advance of 0.5.
    EXPECT_FLOAT_EQ (typeface->getStringWidth ("Z"), 0.5f);
    EXPECT_FLOAT_EQ (typeface->getAscent(), 0.75f);

    juce::Path outline;
    // The outline is the glyph's own rectangle: 'A' was written 0.5 wide, although its advance is
    // 0.6.
    ASSERT_TRUE (typeface->getOutlineForGlyph ('A', outline));
    EXPECT_FLOAT_EQ (outline.getBounds().getWidth(), 0.5f);
    // A missing character draws the mark's outline, which is 0.4 wide.
    ASSERT_TRUE (typeface->getOutlineForGlyph ('Z', outline));
    EXPECT_FLOAT_EQ (outline.getBounds().getWidth(), 0.4f);
}

TEST (EmbeddedTypeface, RefusesDataThatIsCutShortOrOutOfOrder)
{
    const auto data = smallTypeface();
    const auto* bytes = static_cast<const char*> (data.getData());
    // The untouched data must parse, so the failures below come from the damage alone.
    ASSERT_TRUE (EmbeddedTypefaceFormat::parse (bytes, data.getSize()).has_value());

    // Every cut through the header and the lists; cut into the outlines, an outline lies outside.
    for (std::size_t size = 0; size < data.getSize(); ++size)
    {
        SCOPED_TRACE (size);
        EXPECT_FALSE (EmbeddedTypefaceFormat::parse (bytes, size).has_value());
    }

    // Returns a copy of the valid data with one 32-bit word replaced at the given byte offset.
    const auto changed = [&] (int offset, std::uint32_t value)
    {
        juce::MemoryBlock copy (data);
        copy.copyFrom (&value, offset, sizeof (value)); // little-endian machine, as every target is
        return copy;
    };
    // Each case changes one word at the place in the header or glyph list that its name describes,
    // and parse and create must both refuse it. The last case points an outline at the data's full
    // size, which is exactly its end.
    const struct
    {
        const char* what;
        juce::MemoryBlock data;
    } cases[] {
        { "another kind of file", changed (0, 0x46464952) },
        { "more glyphs than the data holds", changed (8, 0x10000000) },
        { "glyphs out of order", changed (16 + 16, 'Z') },
        { "an outline past the end", changed (16 + 8, static_cast<std::uint32_t> (data.getSize())) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (EmbeddedTypefaceFormat::parse (c.data.getData(), c.data.getSize()).has_value());
        EXPECT_EQ (EmbeddedTypeface::create ("Small", "Regular", c.data.getData(), c.data.getSize()), nullptr);
    }
}

TEST (WindowFonts, HandsEveryFontOfTheWindowAndTheFrameworkAnEmbeddedTypeface)
{
    // Where the build does not embed fonts, the system's fonts serve the window and there is
    // nothing to check.
    if constexpr (! WindowFonts::embedded)
        GTEST_SKIP() << "the system's fonts serve the window here";

    // A SharedResourcePointer keeps the shared instance alive while any pointer to it exists, so
    // this one holds it for the whole test.
    const juce::SharedResourcePointer<WindowFonts> fonts;
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();

    // The families the window asks for ("Courier New", "Arial" and the framework's monospaced
    // default) must each land on one of two embedded families. Bold is told apart by the
    // typeface's style being "Bold".
    const struct
    {
        const char* what;
        juce::Font font;
        const char* name;
        bool bold;
    } cases[] {
        { "the default", juce::Font (15.0f), "Lumora Sans", false },
        { "a regular style asked by name", juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"), "Lumora Sans", false },
        { "bold", juce::Font (15.0f, juce::Font::bold), "Lumora Sans", true },
        { "the address labels'", juce::Font ("Courier New", 7.0f, juce::Font::plain), "Lumora Mono", false },
        { "a family the machine may lack", juce::Font ("Arial", 12.0f, juce::Font::plain), "Lumora Sans", false },
        { "the framework's monospaced default", juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain), "Lumora Mono", false },
        { "menus", look.getPopupMenuFont(), "Lumora Sans", false },
        { "message box titles", look.getAlertWindowTitleFont(), "Lumora Sans", true },
        { "message box texts", look.getAlertWindowMessageFont(), "Lumora Sans", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto typeface = c.font.getTypefacePtr();
        // A font that is not embedded ends the test here, before its name and style are read.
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
    // Each case pairs a font file named by the build with the font that the window asks for.
    const struct
    {
        const char* file;
        juce::Font font;
    } cases[] {
        { LUMORA_WINDOW_FONT_REGULAR, juce::Font (15.0f) },
        { LUMORA_WINDOW_FONT_BOLD, juce::Font (15.0f, juce::Font::bold) },
        { LUMORA_WINDOW_FONT_MONO, juce::Font ("Courier New", 15.0f, juce::Font::plain) },
    };

    // Kerned pairs, accents, a Cyrillic name and a character no font has.
    const juce::String texts[] { "AVATAR Ty. Wa", "Ignore zero Preset", "1 9 2\n", "Café Ünïcødé", juce::CharPointer_UTF8 ("\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0"), juce::String::charToString (0x10fffd) };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        juce::MemoryBlock data;
        ASSERT_TRUE (juce::File (c.file).loadFileAsData (data));
        // The framework's own typeface, built from the same bytes, is the measure for every
        // comparison below.
        const auto original = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        const auto embedded = c.font.getTypefacePtr();
        ASSERT_TRUE (isEmbedded (c.font));
        EXPECT_FLOAT_EQ (embedded->getAscent(), original->getAscent());

        for (const auto& text : texts)
        {
            SCOPED_TRACE (text);
            // Widths must agree within 1e-4 of the font height.
            EXPECT_NEAR (embedded->getStringWidth (text), original->getStringWidth (text), 1.0e-4f);
        }

        juce::Path drawn, expected;
        embedded->getOutlineForGlyph ('g', drawn);
        original->getOutlineForGlyph ('g', expected);
        // The outlines are compared as text, so 'g' must be drawn with the same path commands and
        // coordinates, not merely look alike.
        EXPECT_EQ (drawn.toString(), expected.toString());
    }
}
