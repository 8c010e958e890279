#pragma once

#include "EditorPictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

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

    /** Starts the jobs; the pictures arrive through the window's loadingStripArrived and
        picturesArrived, and the preset page's pictures after them. */
    void start (ZentavoEditor& window);

    /** True from the start until the window has taken the pictures (or none could be decoded). */
    bool areImagesLoading() const noexcept { return imagesLoading; }
    void finished() noexcept { imagesLoading = false; }

    /** The jobs stop at their next check. */
    void stop() noexcept { quitting->store (true); }

private:
    GlobalData& globalData;
    Workers& workers;
    juce::SharedResourcePointer<EditorPictures> pictures;
    bool imagesLoading = false;

    /** Raised when the window goes: the picture job stops at its next check. Shared with the job. */
    std::shared_ptr<std::atomic<bool>> quitting = std::make_shared<std::atomic<bool>> (false);

    JUCE_DECLARE_NON_COPYABLE (PictureLoading)
};
