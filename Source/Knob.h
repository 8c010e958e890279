#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One of the unit's knobs as a rotary slider. The processor owns the nine knobs, so their values
    outlive any editor; the editor only shows them. */
class Knob : public juce::Slider
{
public:
    explicit Knob (int knobId);

    int getKnobId() const noexcept { return knobId; }

private:
    const int knobId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
