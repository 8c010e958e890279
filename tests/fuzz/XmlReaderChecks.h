#pragma once

#include "Source/presets/HostState.h"
#include "Source/unit/KnobMap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lumora::fuzz
{
/** What every restored state or preset must keep to: indexes of the knobs and switches only, knob
    values within 0..1. */
inline void checkRestoreSteps (const juce::XmlElement& root, bool withDeactivate)
{
    for (const auto& step : readRestoreSteps (root, KnobMap::knobCount, withDeactivate))
    {
        if (step.index < 0 || step.index > KnobMap::eqCompIndex)
            std::abort();
        if (step.kind == RestoreStep::Kind::knobValue && step.apply && ! (step.value >= 0.0f && step.value <= 1.0f))
            std::abort();
    }

    if (countZeroKnobs (root, KnobMap::knobCount) < 0)
        std::abort();
}

/** Decoded outside text is valid UTF-8 throughout, so the framework never steps past its end. */
inline void checkDecodedText (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();
    if (! juce::CharPointer_UTF8::isValidString (raw, static_cast<int> (std::strlen (raw))))
        std::abort();
}
}
