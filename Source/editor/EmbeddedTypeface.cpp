#include "EmbeddedTypeface.h"

#include "FontFile.h"

juce::Typeface::Ptr EmbeddedTypeface::create (const void* data, std::size_t size)
{
    auto file = FontFile::open (data, size);
    if (file == nullptr)
        return nullptr;
    return new EmbeddedTypeface (std::move (file));
}

EmbeddedTypeface::EmbeddedTypeface (std::unique_ptr<FontFile> fileToUse)
    : file (std::move (fileToUse))
{
    setCharacteristics (file->family, file->style, file->ascent, L' ');
}

EmbeddedTypeface::~EmbeddedTypeface() = default;

bool EmbeddedTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    // Every character gets a glyph, if only an empty one: for a character without one the framework
    // would ask its fallback typeface, and finding that reads every font file of the machine.
    const auto glyph = file->glyphFor (character).value_or (FontFile::Glyph {});
    addGlyph (character, glyph.outline, glyph.advance);
    return true;
}

float EmbeddedTypeface::getStringWidth (const juce::String& text)
{
    auto width = CustomTypeface::getStringWidth (text);
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto character = t.getAndAdvance();
        if (! t.isEmpty())
            width += file->kerning (character, *t);
    }
    return width;
}

void EmbeddedTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphNumbers, juce::Array<float>& xOffsets)
{
    // The base lays the glyphs out by their advances; each pair's kerning then moves everything after it.
    auto offset = xOffsets.size() + 1;
    CustomTypeface::getGlyphPositions (text, glyphNumbers, xOffsets);

    auto kerned = 0.0f;
    for (auto t = text.getCharPointer(); ! t.isEmpty() && offset < xOffsets.size(); ++offset)
    {
        const auto character = t.getAndAdvance();
        if (! t.isEmpty())
            kerned += file->kerning (character, *t);
        xOffsets.getReference (offset) += kerned;
    }
}
