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

    /** Decodes a film strip embedded in parts of whole frames (name1_png, name2_png, ... in the
        embedded data), each part on a thread of its own, and joins them top to bottom. A null
        image when there are no parts or one does not decode. */
    static juce::Image decodeFilmStrip (const char* name);

private:
    /** One picture and the lock under which it is decoded, so two askers never decode it twice
        while different pictures decode side by side. */
    struct Slot
    {
        std::mutex mutex;
        juce::Image image;
    };

    static juce::Image decodeOnce (Slot& slot, const void* data, int size);
    static juce::Image decodeOnce (Slot& slot, const char* filmStripName);

    Slot loading, front, frontGrey, knobs, missing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorPictures)
};
