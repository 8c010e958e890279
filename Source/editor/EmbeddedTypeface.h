#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <memory>

class FontFile;

/** A typeface over a font file the build embedded, read through FreeType (FontFile), so the window
    can draw text without the framework reading any font file of the machine. Each glyph is made
    the first time its character is measured or drawn; kerning is looked up for each pair of
    neighbours as a text is measured. A character the file lacks gets the file's own mark for a
    missing glyph, never a glyph of another typeface. */
class EmbeddedTypeface final : public juce::CustomTypeface
{
public:
    /** Named as the file names its family and style; null when FreeType cannot read the data as a
        font. The data must outlive the typeface. */
    static juce::Typeface::Ptr create (const void* data, std::size_t size);

    ~EmbeddedTypeface() override;

    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphNumbers, juce::Array<float>& xOffsets) override;

protected:
    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    explicit EmbeddedTypeface (std::unique_ptr<FontFile> file);

    const std::unique_ptr<FontFile> file;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedTypeface)
};
