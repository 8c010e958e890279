#include "SyncDecision.h"

namespace SyncDecision
{
namespace
{
    size_t controlOf (size_t slot) noexcept { return static_cast<size_t> (KnobMap::controlOf[slot]); }

    KnobStep decideKnob (const Memory& memory, const Seen& seen, size_t slot) noexcept
    {
        if (seen.rows[controlOf (slot)][StateMessage::changed] != 0.0f)
            return KnobStep::takeMarkedTurn;
        if (wasTurnedOnUnit (seen, slot))
            return KnobStep::takeTurnInGap;
        if (memory.sendPending[slot] || memory.currentValues[slot] != memory.lastSentValues[slot])
            return KnobStep::send;
        if (! seen.editorOpen && seen.hostChanged[slot])
            return KnobStep::takeHostValue;
        return KnobStep::leave;
    }

    SwitchStep decideSwitch (const Memory& memory, const Seen& seen, size_t which) noexcept
    {
        const auto slot = static_cast<size_t> (KnobMap::bypassIndex) + which;
        const auto control = controlOf (slot);

        if (seen.switchClicked[which])
            return SwitchStep::sendClick;
        if (memory.sendPending[slot])
            return SwitchStep::sendAgain;
        if (seen.rows[control][StateMessage::value] != memory.previousRows[control][StateMessage::value])
            return SwitchStep::followUnit;
        return SwitchStep::leave;
    }
}

bool wasTurnedOnUnit (const Seen& seen, size_t slot) noexcept
{
    const auto control = controlOf (slot);
    if (! seen.turnedInGap.has_value() || ! seen.turnedInGap->controls[control])
        return false;

    // The knob still stands where the unit had it before the gap, and the host asked for nothing
    // else since: the change is the unit's. Otherwise it is this side's, which the unit shows or is
    // still to; taken from the unit, it would fight the host's latest.
    const auto& before = seen.turnedInGap->before[control];
    const bool knobStayed = seen.knobShows[slot].has_value() && *seen.knobShows[slot] == before[StateMessage::value];
    const auto unitBefore = pluginValueOf (before);
    const bool hostAskedOther = seen.hostChanged[slot] && ! (unitBefore.has_value() && seen.hostValues[slot] == *unitBefore);
    return knobStayed && ! hostAskedOther;
}

}

SyncDecision::Steps SyncDecision::decide (const Memory& memory, const Seen& seen) noexcept
{
    Steps steps;
    bool queued = false;

    for (size_t k = 0; k < steps.knobs.size() && static_cast<int> (k) < seen.knobCount; ++k)
    {
        steps.knobs[k] = decideKnob (memory, seen, k);
        queued = queued || steps.knobs[k] == KnobStep::send || steps.knobs[k] == KnobStep::takeHostValue;
    }

    for (size_t s = 0; s < steps.switches.size(); ++s)
    {
        steps.switches[s] = decideSwitch (memory, seen, s);
        queued = queued || steps.switches[s] == SwitchStep::sendClick || steps.switches[s] == SwitchStep::sendAgain;
    }

    // Changes made while a request is still on its way wait and go together with the latest values.
    const bool paced = seen.nowMs - seen.lastRequestMs > requestPacingMs || seen.nowMs < seen.lastRequestMs;
    steps.requestNow = queued && (paced || seen.statePending) && ! seen.senderBusy;
    return steps;
}
