#pragma once

#include "PanelControls.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The parameters as hosts see them: nine legacy parameters named by the knob labels, read from
    the knobs and written into GlobalData's parameter mailbox, which the window's timer (while it
    is open) or the synchronisation (while it is not) takes over. Six placeholder parameters fill
    the processor's managed indexes 0..5; hosts never see them. */
class HostParameters
{
public:
    static constexpr int count = 9;
    static constexpr int placeholderCount = 6;
    static constexpr int lastNamedIndex = 13; // names are answered up to here, empty above
    static constexpr int lastTextIndex = 12; // texts likewise
    static constexpr int lastKnobSlot = 8;

    /** Adds the six placeholders to the processor, in the order that gives them the managed
        indexes 0..5. */
    static void addPlaceholderParameters (juce::AudioProcessor& processor);

    /** A knob value as the knob takes it: 0..1, and 0 for what is no number. */
    static float clampToUnit (float value) noexcept;

    HostParameters (GlobalData& globalData, const ProductDesign& productDesign, PanelControls& panel);

    juce::String name (int index) const;
    float value (int index);
    juce::String text (int index) const;
    void set (int index, float newValue);

private:
    GlobalData& globalData;
    const ProductDesign& productDesign;
    PanelControls& panel;

    JUCE_DECLARE_NON_COPYABLE (HostParameters)
};
