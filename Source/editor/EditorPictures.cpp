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

/** The parts name1, name2, ... of the embedded data, with that suffix ("_png", "_frames"). */
std::vector<EmbeddedPart> embeddedParts (const juce::String& name, const char* suffix)
{
    std::vector<EmbeddedPart> parts;
    for (int n = 1;; ++n)
    {
        EmbeddedPart part;
        part.data = BinaryData::getNamedResource ((name + juce::String (n) + suffix).toRawUTF8(), part.size);
        if (part.data == nullptr)
            return parts;
        parts.push_back (part);
    }
}

juce::MemoryInputStream streamOf (const EmbeddedPart& part)
{
    return juce::MemoryInputStream (part.data, static_cast<size_t> (part.size), false);
}

juce::Image decodePart (const EmbeddedPart& part)
{
    auto stream = streamOf (part);
    return juce::PNGImageFormat().decodeImage (stream);
}

/** Calls work for each part index on a thread per processor the process may use, the caller's
    included, each taking the next index until none is left or stop is requested: a stop waits for
    one small part per thread at most, never for a whole picture. More threads would only leave
    more parts in flight when stop comes. All are joined before it returns; where no thread can be
    made, fewer do the work. */
void forEachPart (size_t count, const std::stop_token& stop, const std::function<void (size_t)>& work)
{
    std::atomic<size_t> next { 0 };
    const auto takeParts = [&]
    {
        for (auto i = next++; i < count && ! stop.stop_requested(); i = next++)
            work (i);
    };

    const auto threads = std::min<size_t> (count, platform::usableProcessorCount());
    std::vector<std::jthread> helpers;
    for (size_t i = 1; i < threads; ++i)
    {
        try
        {
            helpers.emplace_back (takeParts);
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
    takeParts();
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

/** Decodes the parts side by side, each made over by eachPart (when given) on the thread that
    decoded it, and joins them. */
juce::Image decodeParts (const std::vector<EmbeddedPart>& parts, std::stop_token stop, const std::function<juce::Image (const juce::Image&)>& eachPart)
{
    std::vector<juce::Image> decoded (parts.size());
    forEachPart (parts.size(), stop, [&] (size_t i)
                 { decoded[i] = eachPart ? eachPart (decodePart (parts[i])) : decodePart (parts[i]); });

    // The parts go back to the system also when stopped: a window that stops a decode opens again.
    juce::Image whole;
    if (! stop.stop_requested())
        whole = joinTopToBottom (decoded, stop);
    decoded.clear();
    platform::releaseFreedMemory();
    return whole;
}

/** A strip's frames drawn ahead for the default size setting, when they are held at that size:
    each part read straight into its rows of the one picture, side by side. */
juce::Image framesDrawnAhead (const char* name, EditorPictures::FrameSize held, std::stop_token stop)
{
    const auto parts = embeddedParts (juce::String (name) + "AtDefaultSize", "_frames");
    std::vector<int> firstRows;
    int rows = 0;
    for (const auto& part : parts)
    {
        auto stream = streamOf (part);
        const auto frames = EditorPictures::heldFramesIn (stream);
        if (! frames.has_value() || frames->frameSize != held)
            return {};
        firstRows.push_back (rows);
        rows += frames->frameSize.height * frames->frames;
    }
    if (rows == 0)
        return {};

    juce::Image whole (juce::Image::ARGB, held.width, rows, false);
    const juce::Image::BitmapData target (whole, juce::Image::BitmapData::writeOnly);
    std::atomic<bool> complete { true };
    forEachPart (parts.size(), stop, [&] (size_t i)
                 {
                     auto stream = streamOf (parts[i]);
                     if (! EditorPictures::readHeldFrames (stream, target, firstRows[i]))
                         complete = false; });
    return complete && ! stop.stop_requested() ? whole : juce::Image();
}
}

EditorPictures::EditorPictures() = default;
EditorPictures::~EditorPictures() = default;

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
    return decodeParts (embeddedParts (name, "_png"), stop, {});
}

juce::Image EditorPictures::decodeFilmStrip (const char* name, FrameSize drawn, int embeddedSide, std::stop_token stop)
{
    const auto held = heldFrameSize (drawn, embeddedSide);
    if (held == FrameSize { embeddedSide, embeddedSide })
        return decodeInParts (name, stop);

    // At the default size setting the frames come drawn already: the same pixels at a fraction of
    // the work, which is most of what a first window waits for.
    if (auto ahead = framesDrawnAhead (name, held, stop); ahead.isValid() || stop.stop_requested())
        return ahead;

    return decodeParts (embeddedParts (name, "_png"), stop, [held] (const juce::Image& part)
                        { return drawFramesAt (part, held); });
}

void EditorPictures::setFilmStripDecoder (FilmStripDecoder decoder)
{
    const std::scoped_lock lock (decoderMutex);
    filmStripDecoder = std::move (decoder);
}

juce::Image EditorPictures::filmStrip (Slot& slot, const char* name, int embeddedSide, FrameSize drawn, std::stop_token stop)
{
    const auto held = heldFrameSize (drawn, embeddedSide);
    auto decoder = [this]
    {
        const std::scoped_lock lock (decoderMutex);
        return filmStripDecoder != nullptr ? filmStripDecoder : FilmStripDecoder (decodeFilmStrip);
    }();
    return decodeOnce (
        slot, stop, [&decoder, name, embeddedSide, stop, held]
        { return decoder (name, held, embeddedSide, stop); },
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
