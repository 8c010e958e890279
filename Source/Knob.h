#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** One of the unit's knobs as a rotary slider. It remembers a drag so that the editor does not move
    it under the user's hand. The processor owns the nine knobs, so their values outlive any editor. */
class Knob : public juce::Slider
{
public:
    explicit Knob (int knobId);
    ~Knob() override;

    int getKnobId() const noexcept { return id; }
    bool isDragging() const noexcept { return dragging; }

    void startedDragging() override;
    void stoppedDragging() override;

private:
    std::atomic<bool> dragging { false };
    const int id;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
