#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The red clip lamp, shown while the unit reports clipping. */
class ClippingLed : public juce::Component
{
public:
    ClippingLed();
    ~ClippingLed() override;

    void setScale (float sizeFactor) noexcept { scale = sizeFactor; }

    /** The disc: diameter s + t, centred at (5 + s / 2, 5 + s / 2), with t = 5 x (1 + scale) and s = t truncated. */
    juce::Rectangle<float> discBounds() const noexcept;

    void paint (juce::Graphics&) override;

private:
    float scale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClippingLed)
};
