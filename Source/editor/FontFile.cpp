/*
 * Opens a font held in memory through FreeType and turns its glyphs and kerning into juce paths
 * and numbers measured in the font's height. open makes the FreeType library and face, and hands
 * both to the FreeType struct, whose deleters free them. glyphFor and kerning each take the lock
 * before they touch the single shared face. readGlyph loads a glyph in font units and walks its
 * outline with OutlineWalk's callbacks, which divide every point by ascender minus descender and
 * flip y.
 */
#include "FontFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

struct FontFile::FreeType
{
    struct LibraryRelease
    {
        void operator() (FT_Library handle) const { FT_Done_FreeType (handle); }
    };
    struct FaceRelease
    {
        void operator() (FT_Face handle) const { FT_Done_Face (handle); }
    };

    // The face goes before the library it was made by.
    std::unique_ptr<FT_LibraryRec_, LibraryRelease> library;
    std::unique_ptr<FT_FaceRec_, FaceRelease> face;
    // Every length the class returns is divided by this.
    float height = 1.0f; // ascent + descent, in the file's units
};

namespace
{
/** Collects FreeType's walk along a glyph's outline into a path, scaled to the font's height. */
struct OutlineWalk
{
    juce::Path path;
    float scale = 1.0f;

    // FreeType's y grows upwards, so y is negated. With scale 1/2048, the point (1024, 1434)
    // becomes (0.5, −0.7).
    juce::Point<float> toPoint (const FT_Vector& v) const
    {
        return { scale * static_cast<float> (v.x), -scale * static_cast<float> (v.y) };
    }

    static OutlineWalk& of (void* user) { return *static_cast<OutlineWalk*> (user); }

    // Each new contour first closes the one before it. Returning 0 from these callbacks lets
    // FreeType go on with the walk.
    static int moveTo (const FT_Vector* to, void* user)
    {
        auto& walk = of (user);
        walk.path.closeSubPath();
        walk.path.startNewSubPath (walk.toPoint (*to));
        return 0;
    }

    static int lineTo (const FT_Vector* to, void* user)
    {
        auto& walk = of (user);
        walk.path.lineTo (walk.toPoint (*to));
        return 0;
    }

    // A FreeType conic segment is a quadratic Bézier with one control point.
    static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto& walk = of (user);
        walk.path.quadraticTo (walk.toPoint (*control), walk.toPoint (*to));
        return 0;
    }

    static int cubicTo (const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
    {
        auto& walk = of (user);
        walk.path.cubicTo (walk.toPoint (*control1), walk.toPoint (*control2), walk.toPoint (*to));
        return 0;
    }
};

// Goes through a 32-bit unsigned value, so the character's bits reach FreeType as an unsigned
// code.
FT_ULong codeOf (juce::juce_wchar character)
{
    return static_cast<FT_ULong> (static_cast<std::uint32_t> (character));
}
}

// Returns null on null or empty data, a failed library start, data FreeType cannot parse, a face
// that is not scalable, a height of 0 or less, or no Unicode charmap. Handles are owned as soon as
// they are made, so every early return frees them. An ascender of 1900 and a descender of −500
// give a height of 2400 and an ascent of about 0.79.
std::unique_ptr<FontFile> FontFile::open (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;

    auto freeType = std::make_unique<FreeType>();
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return nullptr;
    freeType->library.reset (library);

    FT_Face opened = nullptr;
    if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), static_cast<FT_Long> (size), 0, &opened) != 0)
        return nullptr;
    freeType->face.reset (opened);

    const auto height = opened->ascender - opened->descender;
    // The Unicode charmap lets FT_Get_Char_Index take code points directly.
    if (! FT_IS_SCALABLE (opened) || height <= 0 || FT_Select_Charmap (opened, FT_ENCODING_UNICODE) != 0)
        return nullptr;
    freeType->height = static_cast<float> (height);

    const auto ascent = static_cast<float> (opened->ascender) / freeType->height;
    const juce::String family (opened->family_name), style (opened->style_name);
    return std::unique_ptr<FontFile> (new FontFile (std::move (freeType), family, style, ascent));
}

FontFile::FontFile (std::unique_ptr<FreeType> freeTypeToUse, const juce::String& familyName, const juce::String& styleName, float ascentToUse)
    : family (familyName), style (styleName), ascent (ascentToUse), freeType (std::move (freeTypeToUse))
{
}

FontFile::~FontFile() = default;

// Index 0 means the charmap lacks the character; its read already tried glyph 0, so that glyph is
// not tried a second time.
std::optional<FontFile::Glyph> FontFile::glyphFor (juce::juce_wchar character)
{
    const std::scoped_lock hold (lock);
    const auto index = FT_Get_Char_Index (freeType->face.get(), codeOf (character));
    if (auto glyph = readGlyph (index))
        return glyph;
    return index != 0 ? readGlyph (0) : std::nullopt; // glyph 0 is the mark for a missing one
}

std::optional<FontFile::Glyph> FontFile::readGlyph (unsigned int index)
{
    auto* ftFace = freeType->face.get();
    // The unscaled load gives coordinates and the advance in font units, which walk.scale then
    // turns into units of height.
    constexpr auto unscaled = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM;
    if (FT_Load_Glyph (ftFace, index, unscaled) != 0 || ftFace->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return std::nullopt;

    OutlineWalk walk;
    walk.scale = 1.0f / freeType->height;
    // A shift of 0 and a delta of 0 pass the coordinates through unchanged.
    const FT_Outline_Funcs steps { OutlineWalk::moveTo, OutlineWalk::lineTo, OutlineWalk::conicTo, OutlineWalk::cubicTo, 0, 0 };
    if (FT_Outline_Decompose (&ftFace->glyph->outline, &steps, &walk) != 0)
        return std::nullopt;
    // Closes the last contour, which no later moveTo closes.
    walk.path.closeSubPath();

    return Glyph { std::move (walk.path), static_cast<float> (ftFace->glyph->metrics.horiAdvance) * walk.scale };
}

// Kerning is fetched in font units and divided by the height: −120 with a height of 2400 gives
// −0.05. A face without kerning, or a pair where either character is missing, gives 0 without
// asking FreeType.
float FontFile::kerning (juce::juce_wchar first, juce::juce_wchar second)
{
    const std::scoped_lock hold (lock);
    auto* ftFace = freeType->face.get();
    if (! FT_HAS_KERNING (ftFace))
        return 0.0f;
    const auto left = FT_Get_Char_Index (ftFace, codeOf (first));
    const auto right = FT_Get_Char_Index (ftFace, codeOf (second));
    FT_Vector amount {};
    if (left == 0 || right == 0 || FT_Get_Kerning (ftFace, left, right, FT_KERNING_UNSCALED, &amount) != 0)
        return 0.0f;
    return static_cast<float> (amount.x) / freeType->height;
}
