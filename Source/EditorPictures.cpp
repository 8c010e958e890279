#include "EditorPictures.h"

#include <BinaryData.h>

EditorPictures::EditorPictures() = default;
EditorPictures::~EditorPictures() = default;

juce::Image EditorPictures::decodeOnce (juce::Image& slot, const void* data, int size)
{
    const std::scoped_lock lock (mutex);
    if (! slot.isValid())
        slot = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
    return slot;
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
    const auto colour = frontPanel();

    const std::scoped_lock lock (mutex);
    if (! frontGrey.isValid() && colour.isValid())
    {
        frontGrey = colour.createCopy();
        frontGrey.desaturate();
    }
    return frontGrey;
}

juce::Image EditorPictures::knobStrip()
{
    return decodeOnce (knobs, BinaryData::knobFilmStrip_png, BinaryData::knobFilmStrip_pngSize);
}

juce::Image EditorPictures::notFound()
{
    return decodeOnce (missing, BinaryData::notFound_png, BinaryData::notFound_pngSize);
}
