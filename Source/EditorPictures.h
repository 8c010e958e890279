#pragma once

#include <juce_graphics/juce_graphics.h>

#include <mutex>

/** The window's large pictures, decoded at most once per process and shared by every window of
    every instance (the knob strip alone is 45 MB decoded). Any thread may ask; the first asker
    decodes, later ones get the same pixels. Reach it through a juce::SharedResourcePointer: the
    pictures go when the last holder does. */
class EditorPictures
{
public:
    EditorPictures();
    ~EditorPictures();

    juce::Image loadingStrip();
    juce::Image frontPanel();
    juce::Image frontPanelGrey();
    juce::Image knobStrip();
    juce::Image notFound();

private:
    /** One picture and the lock under which it is decoded, so two askers never decode it twice
        while different pictures decode side by side. */
    struct Slot
    {
        std::mutex mutex;
        juce::Image image;
    };

    static juce::Image decodeOnce (Slot& slot, const void* data, int size);

    Slot loading, front, frontGrey, knobs, missing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorPictures)
};
