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

    /** The value as the host reads it from its own threads; the slider belongs to the message thread. */
    float getValueForHost() const noexcept { return valueForHost; }

    /** Moves the knob without telling its listeners, keeping the host's copy current. */
    void setValueQuietly (double newValue);

    /** Gives the host's copy a value ahead of the slider, which the message thread gives it next. */
    void setValueForHost (float newValue) noexcept { valueForHost = newValue; }

    /** Takes the slider's value into the host's copy; the processor's tick calls it on the message
        thread, so a move made by any other road reaches the host's copy within one tick. */
    void refreshValueForHost() { valueForHost = static_cast<float> (getValue()); }

    void valueChanged() override;

private:
    std::atomic<bool> dragging { false };
    std::atomic<float> valueForHost { 0.0f };
    const int id;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
