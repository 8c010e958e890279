#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small red lamp beside a knob, shown while the unit has changed that knob. */
class ManuelOverWriteBtn : public juce::Component
{
public:
    explicit ManuelOverWriteBtn (int knobIndex);
    ~ManuelOverWriteBtn() override;

    void setScale (float sizeFactor) noexcept { scale = sizeFactor; }

    /** The side of the painted square: 8 x (1 + scale), truncated. */
    int lampSide() const noexcept;

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] const int knobIndex; // the knob it belongs to; nothing it paints depends on it
    float scale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ManuelOverWriteBtn)
};
