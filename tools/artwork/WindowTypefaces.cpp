#include "Artwork.h"

#include "Source/editor/EmbeddedTypeface.h"

#include <cmath>
#include <vector>

namespace
{
// The characters the window's texts may hold: every Latin script, Greek, Cyrillic, combining marks
// (names written in decomposed form), punctuation, currency, arrows and common symbols.
constexpr std::pair<juce::juce_wchar, juce::juce_wchar> characterRanges[] {
    { 0x0001, 0x024f },
    { 0x0250, 0x02ff },
    { 0x0300, 0x036f },
    { 0x0370, 0x03ff },
    { 0x0400, 0x052f },
    { 0x1e00, 0x1eff },
    { 0x2000, 0x206f },
    { 0x20a0, 0x20cf },
    { 0x2100, 0x214f },
    { 0x2190, 0x21ff },
    { 0x2200, 0x22ff },
    { 0x2460, 0x24ff },
    { 0x2500, 0x25ff },
    { 0x2600, 0x26ff },
    { 0xfb00, 0xfb06 },
    { 0xfffd, 0xfffd }
};

// Kerning is kept for pairs of these, the characters of nearly every text the window shows.
constexpr juce::juce_wchar kernedFirst = 0x20, kernedLast = 0xff;

// A character no font has: what the source draws for it is the font's mark for a missing glyph.
constexpr juce::juce_wchar missingCharacter = 0x10fffd;

struct Outline
{
    float advance = 0.0f;
    juce::String shape;
    juce::MemoryBlock stored;
};

Outline outlineOf (juce::Typeface& source, juce::juce_wchar character)
{
    Outline outline;
    const auto text = juce::String::charToString (character);
    outline.advance = source.getStringWidth (text);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    source.getGlyphPositions (text, glyphs, offsets);
    juce::Path path;
    if (! glyphs.isEmpty())
        source.getOutlineForGlyph (glyphs.getFirst(), path);

    outline.shape = path.toString();
    juce::MemoryOutputStream out (outline.stored, false);
    path.writePathToStream (out);
    return outline;
}
}

juce::MemoryBlock convertToEmbeddedTypeface (juce::Typeface& source)
{
    EmbeddedTypefaceFormat::Table table;
    table.ascent = source.getAscent();
    std::vector<juce::MemoryBlock> outlines;

    // Entry 0: what the font draws for a character it lacks.
    const auto missing = outlineOf (source, missingCharacter);
    table.glyphs.push_back ({ 0, missing.advance, 0, 0 });
    outlines.push_back (missing.stored);

    for (const auto& [first, last] : characterRanges)
    {
        for (auto character = first; character <= last; ++character)
        {
            auto outline = outlineOf (source, character);
            if (outline.shape == missing.shape && outline.advance == missing.advance)
                continue; // the font lacks it
            table.glyphs.push_back ({ static_cast<std::uint32_t> (character), outline.advance, 0, 0 });
            outlines.push_back (std::move (outline.stored));
        }
    }

    for (auto a = kernedFirst; a <= kernedLast; ++a)
    {
        const auto widthOfA = source.getStringWidth (juce::String::charToString (a));
        for (auto b = kernedFirst; b <= kernedLast; ++b)
        {
            const auto pair = juce::String::charToString (a) + juce::String::charToString (b);
            const auto amount = source.getStringWidth (pair) - widthOfA - source.getStringWidth (juce::String::charToString (b));
            if (std::abs (amount) > 1.0e-6f)
                table.kerning.push_back ({ static_cast<std::uint32_t> (a), static_cast<std::uint32_t> (b), amount });
        }
    }

    juce::MemoryBlock converted;
    juce::MemoryOutputStream out (converted, false);
    if (! EmbeddedTypefaceFormat::write (table, outlines, out))
        return {};
    out.flush();
    return converted;
}
