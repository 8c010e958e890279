#include "MyRahmen.h"

#include <BinaryData.h>

MyRahmen::MyRahmen()
{
    setInterceptsMouseClicks (false, false);

    // Decoded once per process: every window's bezel shares the pixels.
    const auto picture = juce::ImageCache::getFromMemory (BinaryData::meterBezel_png, BinaryData::meterBezel_pngSize);
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (picture);
    bezel = std::move (drawable);
}

MyRahmen::~MyRahmen() = default;

void MyRahmen::paint (juce::Graphics& g)
{
    if (bezel != nullptr)
        bezel->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
}
