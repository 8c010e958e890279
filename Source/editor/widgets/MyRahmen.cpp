/*
 * Wraps the bezel picture in a drawable that is stretched over the component's bounds at each
 * paint; until setPicture is called it draws nothing.
 */
#include "MyRahmen.h"

MyRahmen::MyRahmen()
{
    setInterceptsMouseClicks (false, false);
}

MyRahmen::~MyRahmen() = default;

void MyRahmen::setPicture (const juce::Image& picture)
{
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (picture);
    bezel = std::move (drawable);
    repaint();
}

void MyRahmen::paint (juce::Graphics& g)
{
    if (bezel != nullptr)
        bezel->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
}
