#include "EmbeddedTypeface.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace EmbeddedTypefaceFormat
{
namespace
{
    class Reader
    {
    public:
        Reader (const char* start, std::size_t length)
            : bytes (start), size (length) {}

        bool skip (std::size_t count)
        {
            if (size - position < count)
                return false;
            position += count;
            return true;
        }

        std::optional<std::uint32_t> number()
        {
            if (size - position < 4)
                return std::nullopt;
            const auto value = juce::ByteOrder::littleEndianInt (bytes + position);
            position += 4;
            return value;
        }

        std::optional<float> real()
        {
            const auto bits = number();
            if (! bits.has_value())
                return std::nullopt;
            float value = 0.0f;
            std::memcpy (&value, &*bits, sizeof (value));
            return value;
        }

    private:
        const char* bytes;
        std::size_t size;
        std::size_t position = 0;
    };

    void writeNumber (juce::OutputStream& out, std::uint32_t value) { out.writeInt (static_cast<int> (value)); }
    void writeReal (juce::OutputStream& out, float value) { out.writeFloat (value); }
}

std::optional<Table> parse (const void* data, std::size_t size)
{
    if (data == nullptr || size < headerSize || std::memcmp (data, magic, sizeof (magic)) != 0)
        return std::nullopt;

    Reader in (static_cast<const char*> (data), size);
    in.skip (sizeof (magic));
    const auto ascent = in.real();
    const auto glyphCount = in.number();
    const auto kerningCount = in.number();
    if (! ascent || ! glyphCount || ! kerningCount
        || *glyphCount > (size - headerSize) / glyphEntrySize
        || *kerningCount > (size - headerSize - *glyphCount * glyphEntrySize) / kerningEntrySize)
        return std::nullopt;

    Table table;
    table.ascent = *ascent;
    table.glyphs.resize (*glyphCount);
    for (auto& glyph : table.glyphs)
    {
        glyph = { *in.number(), *in.real(), *in.number(), *in.number() };
        if (glyph.pathOffset > size || glyph.pathSize > size - glyph.pathOffset)
            return std::nullopt;
    }

    table.kerning.resize (*kerningCount);
    for (auto& pair : table.kerning)
        pair = { *in.number(), *in.number(), *in.real() };

    const auto byCharacter = [] (const Glyph& a, const Glyph& b)
    { return a.character < b.character; };
    const auto byPair = [] (const Kerning& a, const Kerning& b)
    { return std::tie (a.first, a.second) < std::tie (b.first, b.second); };
    if (! std::is_sorted (table.glyphs.begin(), table.glyphs.end(), byCharacter)
        || ! std::is_sorted (table.kerning.begin(), table.kerning.end(), byPair))
        return std::nullopt;

    return table;
}

bool write (Table table, const std::vector<juce::MemoryBlock>& outlines, juce::OutputStream& out)
{
    if (outlines.size() != table.glyphs.size())
        return false;

    auto offset = headerSize + table.glyphs.size() * glyphEntrySize + table.kerning.size() * kerningEntrySize;
    for (std::size_t i = 0; i < outlines.size(); ++i)
    {
        table.glyphs[i].pathOffset = static_cast<std::uint32_t> (offset);
        table.glyphs[i].pathSize = static_cast<std::uint32_t> (outlines[i].getSize());
        offset += outlines[i].getSize();
    }

    bool written = out.write (magic, sizeof (magic));
    writeReal (out, table.ascent);
    writeNumber (out, static_cast<std::uint32_t> (table.glyphs.size()));
    writeNumber (out, static_cast<std::uint32_t> (table.kerning.size()));
    for (const auto& glyph : table.glyphs)
    {
        writeNumber (out, glyph.character);
        writeReal (out, glyph.advance);
        writeNumber (out, glyph.pathOffset);
        writeNumber (out, glyph.pathSize);
    }
    for (const auto& pair : table.kerning)
    {
        writeNumber (out, pair.first);
        writeNumber (out, pair.second);
        writeReal (out, pair.amount);
    }
    for (const auto& outline : outlines)
        written = out.write (outline.getData(), outline.getSize()) && written;

    return written;
}
}

juce::Typeface::Ptr EmbeddedTypeface::create (const juce::String& typefaceName, const juce::String& typefaceStyle, const void* data, std::size_t size)
{
    auto table = EmbeddedTypefaceFormat::parse (data, size);
    if (! table.has_value())
        return nullptr;
    return new EmbeddedTypeface (typefaceName, typefaceStyle, std::move (*table), data, size);
}

EmbeddedTypeface::EmbeddedTypeface (const juce::String& typefaceName, const juce::String& typefaceStyle, EmbeddedTypefaceFormat::Table tableToUse, const void* dataToUse, std::size_t sizeToUse)
    : table (std::move (tableToUse)), data (static_cast<const char*> (dataToUse)), size (sizeToUse)
{
    setCharacteristics (typefaceName, typefaceStyle, table.ascent, L' ');
}

bool EmbeddedTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    const auto find = [this] (std::uint32_t wanted)
    {
        const auto found = std::lower_bound (table.glyphs.begin(), table.glyphs.end(), wanted, [] (const auto& glyph, std::uint32_t c)
                                             { return glyph.character < c; });
        return found != table.glyphs.end() && found->character == wanted ? &*found : nullptr;
    };

    const auto wanted = static_cast<std::uint32_t> (character);
    const auto* glyph = find (wanted);
    if (glyph == nullptr)
        glyph = find (0); // the font's own mark for a character it lacks
    if (glyph == nullptr)
        return false;

    juce::Path outline;
    juce::MemoryInputStream in (data + glyph->pathOffset, glyph->pathSize, false);
    outline.loadPathFromStream (in);
    addGlyph (character, outline, glyph->advance);

    const auto pairs = std::equal_range (table.kerning.begin(), table.kerning.end(), EmbeddedTypefaceFormat::Kerning { wanted, 0, 0.0f }, [] (const auto& a, const auto& b)
                                         { return a.first < b.first; });
    for (auto pair = pairs.first; pair != pairs.second; ++pair)
        addKerningPair (character, static_cast<juce::juce_wchar> (pair->second), pair->amount);

    return true;
}
