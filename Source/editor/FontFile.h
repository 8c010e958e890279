#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

/** A font file held in memory and read through FreeType: its names and ascent, each glyph's
    outline and advance, and the kerning between two characters. Lengths are in units of the font's
    height (ascent + descent = 1), with y growing downwards, as the framework's typefaces take them.

    FreeType is linked on Linux only, so only the Linux build has this class. A FreeType face is
    not thread-safe: every read takes the file's lock. */
class FontFile
{
public:
    /** Null when FreeType cannot read the data as a scalable font. The data must outlive the file. */
    static std::unique_ptr<FontFile> open (const void* data, std::size_t size);

    ~FontFile();

    const juce::String family, style;
    const float ascent;

    struct Glyph
    {
        juce::Path outline;
        float advance = 0.0f;
    };

    /** What the file draws for a character: for one it lacks, or whose glyph it cannot read, its
        mark for a missing glyph. Nothing when not even that can be read. */
    std::optional<Glyph> glyphFor (juce::juce_wchar character);

    /** What the file's kerning table adds to the first character's advance when the second
        follows it; 0 for a pair it does not list or a character it lacks. */
    float kerning (juce::juce_wchar first, juce::juce_wchar second);

private:
    struct FreeType;

    FontFile (std::unique_ptr<FreeType>, const juce::String& family, const juce::String& style, float ascent);

    std::optional<Glyph> readGlyph (unsigned int index);

    std::mutex lock;
    const std::unique_ptr<FreeType> freeType;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FontFile)
};
