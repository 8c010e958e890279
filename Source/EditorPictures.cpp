/*
 * Decodes each embedded picture on first request and afterwards hands out the kept image. Each
 * slot has its own lock, and the grey front panel is made from the colour one.
 */
#include "EditorPictures.h"

#include <BinaryData.h>

EditorPictures::EditorPictures() = default;
EditorPictures::~EditorPictures() = default;

juce::Image EditorPictures::decodeOnce (Slot& slot, const void* data, int size)
{
    const std::scoped_lock lock (slot.mutex);
    // A failed decode leaves the image invalid, so the next call tries again.
    if (! slot.image.isValid())
        slot.image = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
    return slot.image;
}

juce::Image EditorPictures::loadingStrip()
{
    return decodeOnce (loading, BinaryData::loadingFilmStrip_png, BinaryData::loadingFilmStrip_pngSize);
}

juce::Image EditorPictures::frontPanel()
{
    return decodeOnce (front, BinaryData::frontPanel_png, BinaryData::frontPanel_pngSize);
}

juce::Image EditorPictures::frontPanelGrey()
{
    // The colour picture is fetched before frontGrey's lock is taken, so the two slots' locks are
    // never held together.
    const auto colour = frontPanel();

    const std::scoped_lock lock (frontGrey.mutex);
    if (! frontGrey.image.isValid() && colour.isValid())
    {
        // Working on a copy keeps desaturate from greying the colour pixels shared through front.
        frontGrey.image = colour.createCopy();
        frontGrey.image.desaturate();
    }
    return frontGrey.image;
}

juce::Image EditorPictures::knobStrip()
{
    return decodeOnce (knobs, BinaryData::knobFilmStrip_png, BinaryData::knobFilmStrip_pngSize);
}

juce::Image EditorPictures::notFound()
{
    return decodeOnce (missing, BinaryData::notFound_png, BinaryData::notFound_pngSize);
}
