/*
 * Paints its whole area opaque white and lets every click pass through.
 */
#include "Nadel.h"

Nadel::Nadel()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (true);
}

Nadel::~Nadel() = default;

void Nadel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffffffff));
}
