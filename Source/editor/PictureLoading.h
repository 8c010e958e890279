#pragma once

#include "EditorPictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

class GlobalData;
class Workers;
class ZentavoEditor;

/** Decodes the window's pictures on the instance's workers and hands them to the window on the
    message thread: only there do components see them. The jobs hold nothing of the window but a
    safe pointer, so closing the window never waits for them. */
class PictureLoading
{
public:
    PictureLoading (GlobalData& globalData, Workers& workers);
    ~PictureLoading();

    using FrameSize = EditorPictures::FrameSize;

    /** How long a new size must hold before a film strip the window holds decodes again for it: a
        drag of the size setting asks for a new size every frame, and a decode that never started
        costs nothing. */
    static constexpr std::chrono::milliseconds sizeSettles { 100 };

    /** Starts the jobs, with the film strips' frames at the sizes the window draws them; the
        pictures arrive through the window's loadingStripArrived and picturesArrived. */
    void start (ZentavoEditor& window, FrameSize knobFrame, FrameSize loadingFrame);

    /** The knob strip again for frames drawn at another size (the size setting changed); it
        arrives through the window's knobStripArrived. A decode for the size asked before stops.
        Nothing when that size is already asked for. */
    void fitKnobStrip (ZentavoEditor& window, FrameSize knobFrame);

    /** A knob strip arrived: true when its frames are of the size asked now, and then the
        instance keeps it for its later windows. A strip of a size asked before comes late. */
    bool knobStripTaken (const juce::Image& strip);

    /** The loading strip again (after the window let it go, or for another size); it arrives
        through the window's loadingStripArrived. Nothing when that size is already asked for. */
    void fitLoadingStrip (ZentavoEditor& window, FrameSize loadingFrame);

    /** The window does not show the loading knob before its strip came: a decode under way
        stops, the next fitLoadingStrip asks again, and the memory it held goes back to the system. */
    void loadingStripUnneeded();

    /** The preset page's pictures, decoded for a page that shows; they arrive through the
        window's presetPicturesArrived. Nothing while a decode is already under way. */
    void loadPresetPictures (ZentavoEditor& window);
    /** The page hid before its pictures came: the decode stops between its pictures. */
    void presetPicturesUnneeded();
    /** The pictures of that decode arrived: true when the page still waits for them. */
    bool presetPicturesTaken (const std::stop_source& decode);

    /** True from the start until the window has taken the pictures (or none could be decoded). */
    bool areImagesLoading() const noexcept { return imagesLoading; }
    void finished() noexcept { imagesLoading = false; }

    /** The jobs stop at their next check. */
    void stop() noexcept
    {
        quitting->store (true);
        knobStripStop->request_stop();
        loadingStripStop->request_stop();
        if (presetPicturesStop != nullptr)
            presetPicturesStop->request_stop();
    }

private:
    /** Runs decode on a worker, after waiting for settle, and hands a valid picture to the
        window's arrived on the message thread, unless the instance goes or the window goes or
        unneeded is stopped first. */
    void decodeForWindow (ZentavoEditor& window,
                          std::shared_ptr<std::stop_source> unneeded,
                          std::chrono::milliseconds settle,
                          std::function<juce::Image (std::stop_token)> decode,
                          void (ZentavoEditor::*arrived) (const juce::Image&));

    /** The instance keeps a knob strip held at that frame size. */
    static bool isKnobStripKept (GlobalData& data, FrameSize held);
    static FrameSize frameSizeOf (const juce::Image& strip) noexcept;
    /** The instance's knob strip at that frame size when it keeps one, else decoded. */
    static juce::Image knobStripFor (GlobalData& data, EditorPictures& store, FrameSize held, std::stop_token stop);

    GlobalData& globalData;
    Workers& workers;
    juce::SharedResourcePointer<EditorPictures> pictures;
    bool imagesLoading = false;
    FrameSize knobFrameAsked, loadingFrameAsked;

    /** Stops the knob strip's decode once the window asks for another size. Shared with the job. */
    std::shared_ptr<std::stop_source> knobStripStop = std::make_shared<std::stop_source>();

    /** Stops the loading strip's decode once the window no longer needs it. Shared with the job. */
    std::shared_ptr<std::stop_source> loadingStripStop = std::make_shared<std::stop_source>();

    /** Set while the preset page's pictures decode; stops that decode. Shared with the job. */
    std::shared_ptr<std::stop_source> presetPicturesStop;

    /** Raised when the window goes: the picture job stops at its next check. Shared with the job. */
    std::shared_ptr<std::atomic<bool>> quitting = std::make_shared<std::atomic<bool>> (false);

    JUCE_DECLARE_NON_COPYABLE (PictureLoading)
};
