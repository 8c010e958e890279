#include "EditorPictures.h"

#include "platform/Memory.h"
#include "platform/Processors.h"

#include <BinaryData.h>

#include <atomic>
#include <cstring>
#include <functional>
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

std::vector<EmbeddedPart> embeddedParts (const char* name)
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

/** The parts one under another; null unless all are valid and equally wide, or when stop is
    requested meanwhile. */
juce::Image joinTopToBottom (const std::vector<juce::Image>& parts, const std::stop_token& stop)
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
        if (stop.stop_requested())
            return {};

        const auto same = part.getFormat() == format ? part : part.convertedToFormat (format);
        const juce::Image::BitmapData source (same, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < source.height; ++y)
            std::memcpy (target.getLinePointer (top + y), source.getLinePointer (y), static_cast<size_t> (width * source.pixelStride));
        top += source.height;
    }
    return whole;
}

/** The frames of a strip part (square frames, top to bottom) drawn at the frame size, each with
    the call the knob's look draws a frame of the whole strip with, on a picture of its own as when
    the knob repaints itself, so the pixels are the ones the window shows. */
juce::Image drawFramesAt (const juce::Image& part, EditorPictures::FrameSize size)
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
}

EditorPictures::EditorPictures() = default;
EditorPictures::~EditorPictures() = default;

EditorPictures::FrameSize EditorPictures::heldFrameSize (FrameSize drawn, int embeddedSide) noexcept
{
    if (drawn.width > 0 && drawn.height > 0 && drawn.width < embeddedSide && drawn.height < embeddedSide)
        return drawn;
    return { embeddedSide, embeddedSide };
}

juce::Image EditorPictures::decodeOnce (Slot& slot, std::stop_token stop, const std::function<juce::Image()>& decode, FrameSize frameSize)
{
    std::unique_lock lock (slot.mutex);

    // Another asker's decode of this picture is waited for, unless this one is told to stop.
    if (! slot.decoded.wait (lock, stop, [&slot]
                             { return ! slot.decoding; }))
        return {};

    if ((! slot.image.isValid() || slot.frameSize != frameSize) && ! stop.stop_requested())
    {
        slot.decoding = true;
        lock.unlock();
        auto image = decode();
        lock.lock();
        slot.decoding = false;
        if (image.isValid()) // when stopped, the next asker decodes it again
        {
            slot.image = image;
            slot.frameSize = frameSize;
        }
        slot.decoded.notify_all();
        return image;
    }
    return slot.image;
}

juce::Image EditorPictures::decodeInParts (const char* name, std::stop_token stop)
{
    return decodeParts (name, stop, {});
}

juce::Image EditorPictures::decodeFilmStrip (const char* name, FrameSize drawn, int embeddedSide, std::stop_token stop)
{
    const auto held = heldFrameSize (drawn, embeddedSide);
    if (held == FrameSize { embeddedSide, embeddedSide })
        return decodeParts (name, stop, {});

    return decodeParts (name, stop, [held] (const juce::Image& part)
                        { return drawFramesAt (part, held); });
}

juce::Image EditorPictures::decodeParts (const char* name, std::stop_token stop, const std::function<juce::Image (const juce::Image&)>& eachPart)
{
    const auto parts = embeddedParts (name);
    std::vector<juce::Image> decoded (parts.size());

    // A thread takes the next part until none is left or stop is requested, so a stop waits for
    // one small part per thread at most, never for a whole picture.
    std::atomic<size_t> next { 0 };
    const auto decodeParts = [&]
    {
        for (auto i = next++; i < parts.size() && ! stop.stop_requested(); i = next++)
            decoded[i] = eachPart ? eachPart (decodePart (parts[i])) : decodePart (parts[i]);
    };

    // One thread per processor the process may use, the caller's included: more would only leave
    // more parts in flight when stop comes. All are joined before the parts are put together.
    // Where no thread can be made, fewer do the work.
    {
        const auto threads = std::min<size_t> (parts.size(), platform::usableProcessorCount());
        std::vector<std::jthread> helpers;
        for (size_t i = 1; i < threads; ++i)
        {
            try
            {
                helpers.emplace_back (decodeParts);
            }
            catch (const std::system_error&)
            {
                break;
            }
        }
        decodeParts();
    }

    // The parts go back to the system also when stopped: a window that stops a decode opens again.
    juce::Image whole;
    if (! stop.stop_requested())
        whole = joinTopToBottom (decoded, stop);
    decoded.clear();
    platform::releaseFreedMemory();
    return whole;
}

juce::Image EditorPictures::filmStrip (Slot& slot, const char* name, int embeddedSide, FrameSize drawn, std::stop_token stop)
{
    const auto held = heldFrameSize (drawn, embeddedSide);
    return decodeOnce (
        slot, stop, [name, embeddedSide, stop, held]
        { return decodeFilmStrip (name, held, embeddedSide, stop); },
        held);
}

juce::Image EditorPictures::loadingStrip (FrameSize drawn, std::stop_token stop)
{
    return filmStrip (loading, "loadingFilmStrip", loadingFrameSide, drawn, stop);
}

juce::Image EditorPictures::frontPanel (std::stop_token stop)
{
    return decodeOnce (
        front, stop, [stop]
        { return decodeInParts ("frontPanel", stop); },
        {});
}

juce::Image EditorPictures::frontPanelGrey (std::stop_token stop)
{
    const auto colour = frontPanel (stop);
    if (! colour.isValid())
        return {};

    return decodeOnce (frontGrey, stop, [&colour]
                       {
                           auto grey = colour.createCopy();
                           grey.desaturate();
                           return grey; },
                       {});
}

juce::Image EditorPictures::knobStrip (FrameSize drawn, std::stop_token stop)
{
    return filmStrip (knobs, "knobFilmStrip", knobFrameSide, drawn, stop);
}

juce::Image EditorPictures::meterBezel (std::stop_token stop)
{
    return decodeOnce (
        bezel, stop, []
        { return juce::ImageFileFormat::loadFrom (BinaryData::meterBezel_png, static_cast<size_t> (BinaryData::meterBezel_pngSize)); },
        {});
}

juce::Image EditorPictures::decodedMeterBezel()
{
    const std::scoped_lock lock (bezel.mutex); // held by a decode only to take or store the image
    return bezel.decoding ? juce::Image() : bezel.image;
}

juce::Image EditorPictures::notFound (std::stop_token stop)
{
    return decodeOnce (
        missing, stop, []
        { return juce::ImageFileFormat::loadFrom (BinaryData::notFound_png, static_cast<size_t> (BinaryData::notFound_pngSize)); },
        {});
}
