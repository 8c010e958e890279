// The window's pictures: what it does as each decoded picture arrives from its workers, and which
// decodes its pages and size ask for. Part of ZentavoEditor, kept apart as one concern.

#include "ZentavoEditor.h"

namespace
{
EditorPictures::FrameSize frameSizeOf (const juce::Rectangle<int>& drawnIn)
{
    return { drawnIn.getWidth(), drawnIn.getHeight() };
}
}

void ZentavoEditor::startLoadingPictures()
{
    // The window has no size yet: the strips are decoded for the size the setting asks.
    const auto plan = computeEditorLayout (globalData->sizeFactor, *productDesign);
    pictureLoading.start (*this, frameSizeOf (plan.knobs[0]), frameSizeOf (plan.loadingKnob));
}

void ZentavoEditor::loadingStripArrived (const juce::Image& loading)
{
    // Late for a page that no longer shows the loading knob: let it go at once.
    if (! frontPanel.getLoadingKnob().isVisible() && ! frontPanel.hasLoadingStrip())
    {
        pictureLoading.loadingStripUnneeded();
        return;
    }
    frontPanel.loadingStripArrived (loading);
}

void ZentavoEditor::meterBezelArrived (const juce::Image& bezel)
{
    frontPanel.getMeterBezel().setPicture (bezel);
}

void ZentavoEditor::knobStripArrived (const juce::Image& knobs)
{
    // Decodes end in any order: frames of a size the layout has left since are dropped.
    if (pictureLoading.knobStripTaken (knobs))
        frontPanel.knobStripArrived (knobs);
}

void ZentavoEditor::fitFilmStrips()
{
    if (! pictureLoading.areImagesLoading())
        pictureLoading.fitKnobStrip (*this, frameSizeOf (layout.knobs[0]));

    // Once shown, the loading knob keeps its frames while hidden (the strip is held at the size
    // it is drawn and shared by the windows of the process), so a later page that animates, or a
    // new size, shows the previous frames until the new ones are in. A window whose loading knob
    // hides before its strip came does not decode it.
    if (frontPanel.getLoadingKnob().isVisible() || frontPanel.hasLoadingStrip())
        pictureLoading.fitLoadingStrip (*this, frameSizeOf (layout.loadingKnob));
    else
        pictureLoading.loadingStripUnneeded();
}

void ZentavoEditor::fitPresetPictures()
{
    // The page's pictures decode on the workers while it shows, never on the message thread.
    if (! presetPage->isVisible())
        pictureLoading.presetPicturesUnneeded();
    else if (! presetPage->hasPictures())
        pictureLoading.loadPresetPictures (*this);
}

void ZentavoEditor::presetPicturesArrived (const PresetPictures& decoded, const std::stop_source& decode)
{
    if (pictureLoading.presetPicturesTaken (decode) && presetPage->isVisible())
        presetPage->SetPictures (decoded);
}

void ZentavoEditor::picturesArrived (const juce::Image& front, const juce::Image& frontGrey, const juce::Image& missing, const juce::Image& strip)
{
    pictureLoading.knobStripTaken (strip); // of the size asked at the start: the instance keeps it
    frontPanel.picturesArrived (front, frontGrey, strip);
    addressEntry.setNotFoundPicture (missing);

    choosePageAfterLoading();
    pictureLoading.finished();
    fitFilmStrips();
    repaint();
}
