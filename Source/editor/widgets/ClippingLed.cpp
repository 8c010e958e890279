#include "ClippingLed.h"

ClippingLed::ClippingLed()
{
    setInterceptsMouseClicks (false, false);
}

ClippingLed::~ClippingLed() = default;

juce::Rectangle<float> ClippingLed::discBounds() const noexcept
{
    const auto thickness = 5.0f * (1.0f + scale);
    const auto side = static_cast<float> (static_cast<int> (thickness));
    const auto diameter = side + thickness;
    const auto centre = 5.0f + side / 2.0f;
    return { centre - diameter / 2.0f, centre - diameter / 2.0f, diameter, diameter };
}

void ClippingLed::paint (juce::Graphics& g)
{
    // An outline as thick as the circle is wide fills it: the lamp is a solid disc.
    g.setColour (juce::Colour (0xffff0000));
    g.fillEllipse (discBounds());
}
