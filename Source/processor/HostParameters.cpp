#include "HostParameters.h"

#include <cmath>

namespace
{
struct PlaceholderParameter
{
    const char* id;
    const char* name;
    float maximum;
    float defaultValue;
};

// Six parameters whose values are never read: they only fill the managed indexes 0..5, so that
// the framework routes parameter updates for knobs 0..5 through them and for 6..8 through
// setParameter. Hosts never see them; they see the nine legacy parameters instead.
constexpr PlaceholderParameter placeholders[] {
    { "input", "Input", 10.0f, 0.01f },
    { "pre-delay", "Pre-Delay", 16000.0f, 0.0f },
    { "size", "Size", 10.0f, 0.01f },
    { "density", "Density", 10.0f, 0.01f },
    { "decay", "Decay", 10.0f, 0.01f },
    { "mix", "Mix", 10.0f, 0.01f },
};
static_assert (std::size (placeholders) == HostParameters::placeholderCount);
}

void HostParameters::addPlaceholderParameters (juce::AudioProcessor& processor)
{
    // Added to the processor directly: a value tree over them would keep a framework timer (and
    // with it the framework's timer thread) waking for values that nobody reads.
    for (const auto& placeholder : placeholders)
        processor.addParameter (new juce::AudioParameterFloat (juce::ParameterID { placeholder.id, 1 },
                                                               placeholder.name,
                                                               juce::NormalisableRange<float> (0.0f, placeholder.maximum),
                                                               placeholder.defaultValue));
}

float HostParameters::clampToUnit (float value) noexcept
{
    if (! std::isfinite (value))
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, value);
}

HostParameters::HostParameters (GlobalData& globalDataToUse, const ProductDesign& productDesignToUse, PanelControls& panelToUse)
    : globalData (globalDataToUse)
    , productDesign (productDesignToUse)
    , panel (panelToUse)
{
}

juce::String HostParameters::name (int index) const
{
    if (index < 0 || index > lastNamedIndex)
        return {};
    return juce::String (productDesign.getKnobLabel (index));
}

float HostParameters::value (int index)
{
    if (index < 0 || index >= productDesign.knobCount || index >= KnobMap::knobCount)
        return 0.0f;

    // A value the host just set answers until a tick has moved the knob to it: hosts read a
    // parameter back right after setting it, to show and record it.
    const auto slot = static_cast<size_t> (index);
    if (globalData.parameterChanged[slot].isRaised())
        return clampToUnit (globalData.parameterValues[slot]);

    // Hosts also ask from their own threads, while the message thread moves the knobs.
    if (auto* knob = panel.existingKnob (index))
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
            return knob->getValueForHost();

        panel.applyPanelChanges();
        knob->refreshValueForHost();
        return static_cast<float> (knob->getValue());
    }

    return clampToUnit (panel.knobStartValue (index));
}

juce::String HostParameters::text (int index) const
{
    if (index < 0 || index > lastTextIndex)
        return {};
    return juce::String (index);
}

void HostParameters::set (int index, float newValue)
{
    // Taken before the knob components exist as well: the first tick moves them to it.
    if (index < 0 || index >= GlobalData::parameterCount)
        return;

    // A negative value is only taken for the last knob and the clip lamp.
    if (newValue < 0.0f && index != lastKnobSlot && index != GlobalData::clipLampSlot)
        return;

    const auto slot = static_cast<size_t> (index);
    globalData.parameterValues[slot] = newValue;
    globalData.parameterChanged[slot].raise();
}
