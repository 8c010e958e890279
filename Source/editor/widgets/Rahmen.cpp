/*
 * Keeps a picture and a copy rescaled to the component's size. Paint remakes the copy whenever the
 * size differs, and SetImage drops it so the new picture gets scaled.
 */
#include "Rahmen.h"

Rahmen::Rahmen (GlobalData* data)
    : globalData (data)
{
    juce::ignoreUnused (globalData);
    setInterceptsMouseClicks (false, false);
}

Rahmen::~Rahmen() = default;

void Rahmen::SetImage (const juce::Image& newImage)
{
    image = newImage;
    scaledImage = {};
}

void Rahmen::paint (juce::Graphics& g)
{
    if (! image.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return;

    if (scaledImage.getWidth() != getWidth() || scaledImage.getHeight() != getHeight())
        scaledImage = image.rescaled (getWidth(), getHeight(), juce::Graphics::highResamplingQuality);

    g.drawImageAt (scaledImage, 0, 0);
}
