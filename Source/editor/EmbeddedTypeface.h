#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

/** The outlines of a typeface as the build wrote them from a font file (tools/artwork), so the
    window can draw text without reading any font file of the machine.

    Layout, every number little-endian and 4 bytes:
      "LTF1", ascent (float), glyph count, kerning count;
      the glyphs sorted by character: character, advance (float), path offset, path size;
      the kerning pairs sorted by first then second character: first, second, amount (float);
      the outlines, each as juce::Path::writePathToStream writes it, at its offset from the start.
    Character 0 is the glyph the font draws for a character it lacks.
    Advances, kerning and outlines are in units of the font's height (ascent + descent = 1). */
namespace EmbeddedTypefaceFormat
{
constexpr char magic[4] { 'L', 'T', 'F', '1' };
constexpr std::size_t headerSize = 16;
constexpr std::size_t glyphEntrySize = 16;
constexpr std::size_t kerningEntrySize = 12;

struct Glyph
{
    std::uint32_t character = 0;
    float advance = 0.0f;
    std::uint32_t pathOffset = 0;
    std::uint32_t pathSize = 0;
};

struct Kerning
{
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    float amount = 0.0f;
};

struct Table
{
    float ascent = 0.0f;
    std::vector<Glyph> glyphs;
    std::vector<Kerning> kerning;
};

/** Reads the header and the two lists; nothing when the data is cut short, a list is out of
    order, or an outline lies outside the data. The outlines themselves are read as they are needed. */
std::optional<Table> parse (const void* data, std::size_t size);

/** Writes a table and its outlines; outlines[i] belongs to table.glyphs[i], whose offsets and
    sizes are filled in here. */
bool write (Table table, const std::vector<juce::MemoryBlock>& outlines, juce::OutputStream& out);
}

/** A typeface over embedded outlines whose glyphs are made one at a time, the first time a
    character is measured or drawn. A character the font lacks gets the font's own glyph for that. */
class EmbeddedTypeface final : public juce::CustomTypeface
{
public:
    /** Null when the data does not hold a valid table. The data must outlive the typeface. */
    static juce::Typeface::Ptr create (const juce::String& typefaceName, const juce::String& typefaceStyle, const void* data, std::size_t size);

protected:
    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    EmbeddedTypeface (const juce::String& typefaceName, const juce::String& typefaceStyle, EmbeddedTypefaceFormat::Table table, const void* data, std::size_t size);

    const EmbeddedTypefaceFormat::Table table;
    const char* const data;
    const std::size_t size;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedTypeface)
};
