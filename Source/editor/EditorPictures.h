#pragma once

#include <juce_graphics/juce_graphics.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

/** The window's large pictures, decoded at most once per process and shared by every window of
    every instance. Any thread may ask; the first asker decodes, later ones get the same pixels.
    Reach it through a juce::SharedResourcePointer: the pictures go when the last holder does.

    The film strips are held with their frames at the size the window draws them, when that is
    smaller than the embedded frames: the knob strip is 45 MB at its own size and about 3 MB at the
    usual size settings. Each frame is drawn from the embedded part that holds it exactly as the
    knob would draw it from the whole strip, so the window shows the same pixels, and the whole
    strip is never held at its own size.

    An asker whose stop is requested gets a null image soon after, whether it was decoding or
    waiting for another asker's decode; what it left undone is decoded by the next asker. */
class EditorPictures
{
public:
    /** The size one frame of a film strip is drawn at; empty for the embedded size. */
    struct FrameSize
    {
        int width = 0;
        int height = 0;

        bool operator== (const FrameSize&) const = default;
    };

    // The embedded strips' square frames, in pixels.
    static constexpr int knobFrameSide = 250;
    static constexpr int loadingFrameSide = 300;

    /** The frame size a strip is held at when the window draws its frames at drawn: the drawn size
        when it is smaller than the embedded frames, else the embedded size. */
    static FrameSize heldFrameSize (FrameSize drawn, int embeddedSide) noexcept;

    /** The frames of a strip part (square frames, top to bottom) drawn at the frame size, each with
        the call the knob's look draws a frame of the whole strip with, on a picture of its own as
        when the knob repaints itself, so the pixels are the ones the window shows. The build's
        picture tool draws the strips' frames for the default size setting with it too. */
    static juce::Image drawFramesAt (const juce::Image& part, FrameSize size);

    /** Frames as the window holds them (premultiplied, so exactly these pixels come back, which a
        PNG's unpremultiplied pixels would not), compressed: the frame size, the frame count, then
        the pixels row by row. The frames may come in pieces, each holding whole frames, written
        one under another. */
    static bool writeHeldFrames (const std::vector<juce::Image>& pieces, FrameSize frameSize, juce::OutputStream& stream);

    struct HeldFrames
    {
        FrameSize frameSize;
        int frames = 0;
    };

    /** What held frames a stream holds, without reading their pixels; nothing when it holds none. */
    static std::optional<HeldFrames> heldFramesIn (juce::InputStream& stream);

    /** Reads held frames into the rows of target from firstRow on; false when the stream holds no
        frames of target's width or they do not fit. */
    static bool readHeldFrames (juce::InputStream& stream, const juce::Image::BitmapData& target, int firstRow);

    EditorPictures();
    ~EditorPictures();

    juce::Image frontPanel (std::stop_token stop = {});
    juce::Image frontPanelGrey (std::stop_token stop = {});
    juce::Image notFound (std::stop_token stop = {});
    juce::Image meterBezel (std::stop_token stop = {});

    /** The bezel when an asker has decoded it already, else null; never waits for a decode, so
        the message thread may ask. */
    juce::Image decodedMeterBezel();

    /** The knob strip for frames drawn at that size; kept for the last size whose decode ended
        (a stopped decode keeps the one before). */
    juce::Image knobStrip (FrameSize drawn, std::stop_token stop = {});

    /** The loading strip for frames drawn at that size; kept for the last size asked, so that
        further windows and a later page with the loading animation show it at once. */
    juce::Image loadingStrip (FrameSize drawn, std::stop_token stop = {});

    /** A film strip embedded in parts, with every frame drawn at the held frame size for drawn
        (heldFrameSize); the same as decodeInParts when that is the embedded size. */
    static juce::Image decodeFilmStrip (const char* name, FrameSize drawn, int embeddedSide, std::stop_token stop = {});

    /** Decodes a film strip for the store, with decodeFilmStrip's arguments. */
    using FilmStripDecoder = std::function<juce::Image (const char* name, FrameSize drawn, int embeddedSide, std::stop_token stop)>;

    /** Puts a decoder around decodeFilmStrip, for the tests and benchmarks that count or hold the
        film strips' decodes; an empty one puts decodeFilmStrip back. Set it while no decode runs. */
    void setFilmStripDecoder (FilmStripDecoder decoder);

    /** Decodes a picture embedded in parts cut top to bottom (name1_png, name2_png, ... in the
        embedded data; a film strip's parts hold whole frames) on a thread per processor the
        process may use, each taking the next part, and joins them. A part decodes in a few
        milliseconds and none starts after a stop request, so the call ends soon after one. A null
        image when there are no parts, one does not decode, or stop was requested. */
    static juce::Image decodeInParts (const char* name, std::stop_token stop = {});

private:
    /** One picture, decoded by one asker at a time, so two askers never decode it twice while
        different pictures decode side by side. */
    struct Slot
    {
        std::mutex mutex;
        std::condition_variable_any decoded;
        bool decoding = false;
        juce::Image image;
        FrameSize frameSize; // what the image was made for
    };

    /** The film strip embedded as name, held in slot for frames drawn at that size. */
    juce::Image filmStrip (Slot& slot, const char* name, int embeddedSide, FrameSize drawn, std::stop_token stop);

    static juce::Image decodeOnce (Slot& slot, std::stop_token stop, const std::function<juce::Image()>& decode, FrameSize frameSize);

    Slot front, frontGrey, knobs, loading, missing, bezel;

    std::mutex decoderMutex;
    FilmStripDecoder filmStripDecoder; // empty: decodeFilmStrip

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorPictures)
};
