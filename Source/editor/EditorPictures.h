#pragma once

#include <juce_graphics/juce_graphics.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

/** The window's large pictures, decoded at most once per process and shared by every window of
    every instance (the knob strip alone is 45 MB decoded). Any thread may ask; the first asker
    decodes, later ones get the same pixels. Reach it through a juce::SharedResourcePointer: the
    pictures go when the last holder does.

    An asker whose stop is requested gets a null image soon after, whether it was decoding or
    waiting for another asker's decode; what it left undone is decoded by the next asker. */
class EditorPictures
{
public:
    EditorPictures();
    ~EditorPictures();

    juce::Image loadingStrip (std::stop_token stop = {});
    juce::Image frontPanel (std::stop_token stop = {});
    juce::Image frontPanelGrey (std::stop_token stop = {});
    juce::Image knobStrip (std::stop_token stop = {});
    juce::Image notFound (std::stop_token stop = {});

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
    };

    static juce::Image decodeOnce (Slot& slot, std::stop_token stop, const std::function<juce::Image()>& decode);

    Slot loading, front, frontGrey, knobs, missing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorPictures)
};
