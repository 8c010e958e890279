// The film strips' frames as the window holds them: how they are drawn at the size the window
// shows them and how drawn frames are stored. The build's picture tool compiles this file too, so
// the frames it draws ahead for the default size setting are the ones the window would draw.

#include "EditorPictures.h"

#include <cstring>
#include <optional>

namespace
{
// Bounds a stored header must keep: far beyond any strip, far below what could exhaust memory.
constexpr int largestStoredFrameSide = 4096;
// Both bounds are checked together in readHeader: a width, height or frame count of 0, of a
// negative number or past these values makes the stored data count as unreadable.
constexpr int mostStoredFrames = 1024;
}

// Keeps the drawn size only while both sides are positive and strictly below the embedded side;
// anything else falls back to the embedded square. With an embedded side of 128, a drawn size of
// 80×80 stays 80×80, while 160×160, 128×128 or 0×80 all give 128×128.
EditorPictures::FrameSize EditorPictures::heldFrameSize (FrameSize drawn, int embeddedSide) noexcept
{
    if (drawn.width > 0 && drawn.height > 0 && drawn.width < embeddedSide && drawn.height < embeddedSide)
        return drawn;
    return { embeddedSide, embeddedSide };
}

// The part is a column of square frames as wide as it is, so the frame count is its height divided
// by its width, with leftover rows dropped. A 128×12800 part drawn at 80×80 has 100 frames and
// gives an 80×8000 image; a part with no full frame gives an empty image.
juce::Image EditorPictures::drawFramesAt (const juce::Image& part, FrameSize size)
{
    const auto side = part.getWidth();
    const auto frames = side > 0 ? part.getHeight() / side : 0;
    if (frames < 1)
        return {};

    juce::Image scaled (juce::Image::ARGB, size.width, size.height * frames, true);
    const juce::Image::BitmapData target (scaled, juce::Image::BitmapData::writeOnly);
    for (int frame = 0; frame < frames; ++frame)
    {
        juce::Image one (juce::Image::ARGB, size.width, size.height, true);
        {
            juce::Graphics g (one);
            g.drawImage (part, 0, 0, size.width, size.height, 0, frame * side, side, side);
        }
        const juce::Image::BitmapData source (one, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < size.height; ++y)
            std::memcpy (target.getLinePointer (frame * size.height + y), source.getLinePointer (y), static_cast<size_t> (size.width * source.pixelStride));
    }
    return scaled;
}

// Checks every piece before writing anything. Each must be ARGB, exactly one frame wide and a
// whole number of frames high. Two 80×4000 pieces with 80×80 frames give a header of 80, 80, 100,
// followed by their rows in order without padding.
bool EditorPictures::writeHeldFrames (const std::vector<juce::Image>& pieces, FrameSize frameSize, juce::OutputStream& stream)
{
    int rows = 0;
    for (const auto& piece : pieces)
    {
        // The test on frameSize.height also keeps the modulo from dividing by zero.
        if (piece.getFormat() != juce::Image::ARGB || piece.getWidth() != frameSize.width || frameSize.height < 1
            || piece.getHeight() % frameSize.height != 0)
            return false;
        rows += piece.getHeight();
    }

    juce::GZIPCompressorOutputStream compressed (stream, 9);
    bool written = compressed.writeInt (frameSize.width) && compressed.writeInt (frameSize.height)
                   && compressed.writeInt (rows / frameSize.height);
    for (const auto& piece : pieces)
    {
        const juce::Image::BitmapData pixels (piece, juce::Image::BitmapData::readOnly);
        // After the first failed write, no further row is written and the result stays false.
        for (int y = 0; written && y < pixels.height; ++y)
            written = compressed.write (pixels.getLinePointer (y), static_cast<size_t> (pixels.width * pixels.pixelStride));
    }
    compressed.flush();
    return written;
}

namespace
{
// Reads the three ints that writeHeldFrames puts first.
std::optional<EditorPictures::HeldFrames> readHeader (juce::InputStream& stream)
{
    EditorPictures::HeldFrames header;
    header.frameSize.width = stream.readInt();
    header.frameSize.height = stream.readInt();
    header.frames = stream.readInt();
    const auto within = [] (int value, int most)
    { return value > 0 && value <= most; };
    if (! within (header.frameSize.width, largestStoredFrameSide) || ! within (header.frameSize.height, largestStoredFrameSide)
        || ! within (header.frames, mostStoredFrames))
        return std::nullopt;
    return header;
}
}

std::optional<EditorPictures::HeldFrames> EditorPictures::heldFramesIn (juce::InputStream& stream)
{
    juce::GZIPDecompressorInputStream compressed (stream);
    return readHeader (compressed);
}

// Opens its own decompressor and reads the header again, so the stream must be at the start of the
// stored data. The target needs the stored width, the ARGB format and room below firstRow for
// every stored row: 100 frames of 80×80 need 8000 rows.
bool EditorPictures::readHeldFrames (juce::InputStream& stream, const juce::Image::BitmapData& target, int firstRow)
{
    juce::GZIPDecompressorInputStream compressed (stream);
    const auto header = readHeader (compressed);
    if (! header.has_value() || header->frameSize.width != target.width || target.pixelFormat != juce::Image::ARGB
        || firstRow < 0 || target.height - firstRow < header->frameSize.height * header->frames)
        return false;

    const auto rows = header->frameSize.height * header->frames;
    const auto rowBytes = target.width * target.pixelStride;
    if (target.lineStride == rowBytes) // rows without padding: all in one read
        return compressed.read (target.getLinePointer (firstRow), rowBytes * rows) == rowBytes * rows;

    // Padded rows are read one by one, each into its own line of the target.
    for (int y = firstRow; y < firstRow + rows; ++y)
        if (compressed.read (target.getLinePointer (y), rowBytes) != rowBytes)
            return false;
    return true;
}
