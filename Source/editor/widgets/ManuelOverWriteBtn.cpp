/*
 * Paints a red square from the top-left corner, sized by scale, and takes no clicks; at scale 0.5
 * the side is 8 x 1.5 = 12 pixels.
 */
#include "ManuelOverWriteBtn.h"

ManuelOverWriteBtn::ManuelOverWriteBtn (int index)
    : knobIndex (index)
{
    setInterceptsMouseClicks (false, false);
}

ManuelOverWriteBtn::~ManuelOverWriteBtn() = default;

int ManuelOverWriteBtn::lampSide() const noexcept
{
    return static_cast<int> (8.0f * (1.0f + scale));
}

void ManuelOverWriteBtn::paint (juce::Graphics& g)
{
    const auto side = lampSide();
    g.setColour (juce::Colour (0xffff0000));
    g.fillRect (0, 0, side, side);
}
