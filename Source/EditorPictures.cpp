#include "EditorPictures.h"

#include "platform/Memory.h"

#include <BinaryData.h>

#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
struct EmbeddedPart
{
    const char* data = nullptr;
    int size = 0;
};

std::vector<EmbeddedPart> filmStripParts (const char* name)
{
    std::vector<EmbeddedPart> parts;
    for (int n = 1;; ++n)
    {
        EmbeddedPart part;
        part.data = BinaryData::getNamedResource ((juce::String (name) + juce::String (n) + "_png").toRawUTF8(), part.size);
        if (part.data == nullptr)
            return parts;
        parts.push_back (part);
    }
}

juce::Image decodePart (const EmbeddedPart& part)
{
    juce::MemoryInputStream stream (part.data, static_cast<size_t> (part.size), false);
    return juce::PNGImageFormat().decodeImage (stream);
}

/** The parts one under another; null unless all are valid and equally wide. */
juce::Image joinTopToBottom (const std::vector<juce::Image>& parts)
{
    if (parts.empty() || ! parts.front().isValid())
        return {};

    const auto width = parts.front().getWidth();
    const auto format = parts.front().getFormat();
    int height = 0;
    for (const auto& part : parts)
    {
        if (! part.isValid() || part.getWidth() != width)
            return {};
        height += part.getHeight();
    }

    juce::Image whole (format, width, height, false);
    const juce::Image::BitmapData target (whole, juce::Image::BitmapData::writeOnly);
    int top = 0;
    for (const auto& part : parts)
    {
        const auto same = part.getFormat() == format ? part : part.convertedToFormat (format);
        const juce::Image::BitmapData source (same, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < source.height; ++y)
            std::memcpy (target.getLinePointer (top + y), source.getLinePointer (y), static_cast<size_t> (width * source.pixelStride));
        top += source.height;
    }
    return whole;
}
}

EditorPictures::EditorPictures() = default;
EditorPictures::~EditorPictures() = default;

juce::Image EditorPictures::decodeOnce (Slot& slot, const void* data, int size)
{
    const std::scoped_lock lock (slot.mutex);
    if (! slot.image.isValid())
        slot.image = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
    return slot.image;
}

juce::Image EditorPictures::decodeOnce (Slot& slot, const char* filmStripName)
{
    const std::scoped_lock lock (slot.mutex);
    if (! slot.image.isValid())
        slot.image = decodeFilmStrip (filmStripName);
    return slot.image;
}

juce::Image EditorPictures::decodeFilmStrip (const char* name)
{
    const auto parts = filmStripParts (name);
    std::vector<juce::Image> decoded (parts.size());

    // Every part but the first on a thread of its own, the first on the caller's; all are joined
    // before the pieces are put together. Where no thread can be made, the caller decodes it.
    {
        std::vector<std::jthread> helpers;
        for (size_t i = 1; i < parts.size(); ++i)
        {
            try
            {
                helpers.emplace_back ([&decoded, &parts, i]
                                      { decoded[i] = decodePart (parts[i]); });
            }
            catch (const std::system_error&)
            {
                decoded[i] = decodePart (parts[i]);
            }
        }
        if (! parts.empty())
            decoded.front() = decodePart (parts.front());
    }

    auto whole = joinTopToBottom (decoded);
    decoded.clear();
    platform::releaseFreedMemory();
    return whole;
}

juce::Image EditorPictures::loadingStrip()
{
    return decodeOnce (loading, "loadingFilmStrip");
}

juce::Image EditorPictures::frontPanel()
{
    return decodeOnce (front, BinaryData::frontPanel_png, BinaryData::frontPanel_pngSize);
}

juce::Image EditorPictures::frontPanelGrey()
{
    const auto colour = frontPanel();

    const std::scoped_lock lock (frontGrey.mutex);
    if (! frontGrey.image.isValid() && colour.isValid())
    {
        frontGrey.image = colour.createCopy();
        frontGrey.image.desaturate();
    }
    return frontGrey.image;
}

juce::Image EditorPictures::knobStrip()
{
    return decodeOnce (knobs, "knobFilmStrip");
}

juce::Image EditorPictures::notFound()
{
    return decodeOnce (missing, BinaryData::notFound_png, BinaryData::notFound_pngSize);
}
