/*
 * Keeps the knobs and switches in step with the unit's rows. syncKnobsWithDevice takes a snapshot
 * of the host mailbox, the switch flags and the receiver's rows (seeSync), lets SyncDecision turn
 * it and the pass memory into steps, then carries them out (syncAsDecided). Every value queued
 * there goes to the ordered sender as one request. uploadAllKnobs and pullDeviceState are the
 * one-off directions after a restored host state and at first contact. knobScale is recomputed
 * from the rows the same call uses, before anything is sent.
 */
#include "KnobSync.h"

#include "HostParameters.h"
#include "MessageThreadHold.h"

#include "Source/unit/KnobMap.h"
#include "Source/unit/KnobRequest.h"

#include "Globale module/Load&Safe/StringConversions.h"

// setParameterNotifyingHost is deprecated in JUCE but is still used below to mirror unit values to
// the host.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

KnobSync::KnobSync (juce::AudioProcessor& processorToNotify,
                    GlobalData& globalDataToUse,
                    PanelControls& panelToSync,
                    UnitConnection& connectionToUse,
                    StateReceiver& receiverToUse,
                    std::atomic<bool>& statePendingFlag,
                    const std::atomic<bool>& editorIsOpen)
    : processor (processorToNotify)
    , globalData (globalDataToUse)
    , panel (panelToSync)
    , connection (connectionToUse)
    , receiver (receiverToUse)
    , statePending (statePendingFlag)
    , editorOpen (editorIsOpen)
{
}

void KnobSync::copyKnobValues()
{
    const auto& knobs = panel.getKnobs();
    // Bounded by both sizes, so a panel without its components yet copies nothing.
    for (size_t i = 0; i < knobs.size() && i < memory.currentValues.size(); ++i)
        memory.currentValues[i] = static_cast<float> (knobs[i]->getValue());
}

void KnobSync::recomputeKnobScale (const StateMessage::Rows& rows)
{
    for (size_t c = 0; c < rows.size(); ++c)
    {
        const auto maximum = rows[c][StateMessage::maximum];
        const auto minimum = rows[c][StateMessage::minimum];
        // The reciprocal of the row's span, or 0 for a range isUsableRange refuses; for example
        // maximum 10 and minimum 0 give 0.1.
        knobScale[c] = isUsableRange (maximum, minimum) ? 1.0f / (maximum - minimum) : 0.0f;
    }
}

std::optional<float> KnobSync::unitValueToSend (int index, const StateMessage::Row& row) const
{
    const auto slot = static_cast<size_t> (index);

    // A knob still where the unit or the host put it carries that value back unchanged.
    if (const auto shown = panel.shownUnitValue (index, memory.currentValues[slot]))
        return shown;

    // Otherwise the unit's step nearest the knob's position goes; an empty result means the row
    // has no usable range.
    return nearestUnitValue (row, memory.currentValues[slot]);
}

std::string KnobSync::buildQueuedRequest (const std::vector<int>& queue, const StateMessage::Rows& rows)
{
    std::vector<KnobPair> pairs;

    for (const auto index : queue)
    {
        // Knob and switch indexes map to the unit's control rows through KnobMap, so the row is
        // looked up by control and not by index.
        const auto control = KnobMap::controlOf[static_cast<size_t> (index)];

        // A row without a usable range cannot carry a value to the unit; the value stays queued.
        const auto unitValue = unitValueToSend (index, rows[static_cast<size_t> (control)]);
        if (! unitValue.has_value())
            continue;

        pairs.push_back ({ control, *unitValue });
        // Only a value that really went is marked sent; a skipped index keeps sendPending raised
        // from syncAsDecided and is queued again by a later pass.
        memory.lastSentValues[static_cast<size_t> (index)] = memory.currentValues[static_cast<size_t> (index)];
        memory.sendPending[static_cast<size_t> (index)] = false;

        // The knob stands at the unit's value it sent from now on.
        if (index < KnobMap::knobCount)
            panel.showUnitValue (index, *unitValue);
    }

    return buildKnobRequest (pairs);
}

void KnobSync::takeUnitValue (int knob, const StateMessage::Row& row)
{
    const auto slot = static_cast<size_t> (knob);
    memory.sendPending[slot] = false;

    if (const auto value = pluginValueOf (row))
    {
        // Host first, then the component with a synchronous notification, so listeners see the new
        // value within this call.
        processor.setParameterNotifyingHost (knob, *value);
        panel.getKnobs()[slot]->setValue (*value, juce::sendNotificationSync);
        panel.showUnitValue (knob, row[StateMessage::value]);
    }
}

void KnobSync::takeHostValue (int knob, const StateMessage::Row& row)
{
    // The unit's step nearest the host's value goes. The knob's own position, on its grid, counts
    // as sent: sent again, it would step the unit back and forth along a host's ramp.
    const auto slot = static_cast<size_t> (knob);
    auto& slider = *panel.getKnobs()[slot];
    // Non-finite or out-of-range host values are clamped to 0..1 before the knob moves.
    const auto value = HostParameters::clampToUnit (globalData.parameterValues[slot]);
    slider.setValueQuietly (value);
    // Read back from the slider, because the slider snaps the value to its own grid; the snapped
    // value is what counts as already sent.
    memory.currentValues[slot] = static_cast<float> (slider.getValue());
    memory.lastSentValues[slot] = memory.currentValues[slot];
    panel.forgetUnitValue (knob);
    if (const auto unitValue = nearestUnitValue (row, value))
        panel.showUnitValue (knob, *unitValue);
}

SyncDecision::Seen KnobSync::seeSync()
{
    SyncDecision::Seen seen;
    seen.rows = receiver.getDeviceRows();
    seen.turnedInGap = receiver.getUnitRows().takeTurnedInGap();
    // Only knobs that have both a component and a KnobMap slot are looked at.
    seen.knobCount = std::min (static_cast<int> (panel.getKnobs().size()), KnobMap::knobCount);
    for (size_t k = 0; k < seen.hostChanged.size() && k < static_cast<size_t> (seen.knobCount); ++k)
    {
        seen.hostChanged[k] = globalData.parameterChanged[k].isRaised();
        seen.hostValues[k] = HostParameters::clampToUnit (globalData.parameterValues[k]);
        seen.knobShows[k] = panel.shownUnitValue (static_cast<int> (k), memory.currentValues[k]);
    }
    const auto switches = panel.switchStates();
    for (size_t s = 0; s < seen.switchClicked.size(); ++s)
        seen.switchClicked[s] = switches[s].changed.isRaised();
    // The timing, pending-state and sender-busy fields let SyncDecision hold a request back;
    // lastKnobRequestTime is only updated when a request really goes.
    seen.editorOpen = editorOpen;
    seen.nowMs = juce::Time::currentTimeMillis();
    seen.lastRequestMs = globalData.lastKnobRequestTime;
    seen.statePending = statePending;
    seen.senderBusy = connection.sender().isBusy();
    return seen;
}

int KnobSync::syncKnobsWithDevice()
{
    const auto seen = seeSync();
    recomputeKnobScale (seen.rows);
    syncAsDecided (SyncDecision::decide (memory, seen), seen.rows);
    // Always 1; the result carries no outcome.
    return 1;
}

void KnobSync::syncAsDecided (const SyncDecision::Steps& steps, const StateMessage::Rows& rows)
{
    using SyncDecision::KnobStep;
    using SyncDecision::SwitchStep;
    // Filled in knob then switch order; buildQueuedRequest keeps that order in the request.
    std::vector<int> queue;

    for (int k = 0; k < KnobMap::knobCount; ++k)
    {
        const auto slot = static_cast<size_t> (k);
        const auto step = steps.knobs[slot];
        const auto& row = rows[static_cast<size_t> (KnobMap::controlOf[slot])];
        // The indicator is lit only for a turn the unit marked, and goes dark on every other step.
        globalData.knobIndicators[slot] = step == KnobStep::takeMarkedTurn;

        // The host's value is applied only while its mailbox flag can still be taken, so a flag
        // that was already taken is not applied twice.
        if (step == KnobStep::takeMarkedTurn || step == KnobStep::takeTurnInGap)
            takeUnitValue (k, row);
        else if (step == KnobStep::takeHostValue && globalData.parameterChanged[slot].take())
            takeHostValue (k, row);

        // A host value is queued as well as applied, so the unit follows what the host set.
        if (step == KnobStep::send || step == KnobStep::takeHostValue)
        {
            memory.sendPending[slot] = true;
            queue.push_back (k);
        }
    }

    const auto switches = panel.switchStates();
    for (size_t s = 0; s < switches.size(); ++s)
    {
        const auto& state = switches[s];
        const auto slot = static_cast<size_t> (state.index);
        const auto control = static_cast<size_t> (KnobMap::controlOf[slot]);

        // sendClick copies the clicked state into the compared values; sendAgain queues the value
        // already held.
        if (steps.switches[s] == SwitchStep::sendClick && state.changed.take())
            memory.currentValues[slot] = static_cast<float> (state.value.load());

        if (steps.switches[s] == SwitchStep::sendClick || steps.switches[s] == SwitchStep::sendAgain)
        {
            memory.sendPending[slot] = true;
            queue.push_back (state.index);
        }
        else if (steps.switches[s] == SwitchStep::followUnit)
        {
            if (auto* button = panel.switchButton (state.index))
                button->SetState (FloatToIntTruncated (rows[control][StateMessage::value]));
            // Recording the unit's value as seen stops the next pass from treating it as a fresh
            // change.
            memory.previousRows[control][StateMessage::value] = rows[control][StateMessage::value];
        }
    }

    if (steps.requestNow)
    {
        const auto request = buildQueuedRequest (queue, rows);
        if (! request.empty())
        {
            knobRequest = request;
            // Only cleared when a request is actually handed to the sender; an empty request
            // leaves statePending and the request time unchanged.
            statePending = false;
            connection.sender().send (request, true);
            globalData.lastKnobRequestTime = juce::Time::currentTimeMillis();
        }
    }

    // Runs on every pass, whether a knob request went or not.
    sendBrightness (rows);
}

void KnobSync::sendBrightness (const StateMessage::Rows& rows)
{
    // The user's pending brightness goes before the fields below are overwritten with the unit's
    // row; in the other order the unit's own value would be sent back.
    if (globalData.brightnessChanged.take())
        connection.sender().send (buildBrightnessRequest (globalData.brightness), true);

    const auto& brightnessRow = rows[KnobMap::brightnessRow];
    globalData.brightness = brightnessRow[StateMessage::value];
    globalData.brightnessMax = brightnessRow[StateMessage::maximum];
    globalData.brightnessMin = brightnessRow[StateMessage::minimum];
}

void KnobSync::uploadAllKnobs()
{
    std::vector<int> queue;
    for (int k = 0; k < KnobMap::knobCount && k < static_cast<int> (panel.getKnobs().size()); ++k)
        queue.push_back (k);

    // The switches' values come from GlobalData, where the restored state put them, rather than
    // from the panel's switch states.
    memory.currentValues[KnobMap::bypassIndex] = static_cast<float> (globalData.bypass.load());
    memory.currentValues[KnobMap::hz60Index] = static_cast<float> (globalData.hz60.load());
    memory.currentValues[KnobMap::hz120Index] = static_cast<float> (globalData.hz120.load());
    memory.currentValues[KnobMap::eqCompIndex] = static_cast<float> (globalData.eqComp.load());
    for (int index : { KnobMap::bypassIndex, KnobMap::hz60Index, KnobMap::hz120Index, KnobMap::eqCompIndex })
        queue.push_back (index);

    const auto rows = receiver.getDeviceRows();
    recomputeKnobScale (rows);

    // Every knob and switch goes in one request, scaled against freshly read rows.
    knobRequest = buildQueuedRequest (queue, rows);
    statePending = false;

    // Behind a request still on its way, never before it: the restored values must arrive last.
    // Until the unit has answered, no rows it sends count: they may show it before the upload.
    if (! knobRequest.empty())
    {
        auto& unitRows = receiver.getUnitRows();
        // The upload window ends in the reply callback, so rows arriving between send and reply
        // are ignored; an empty request opens no window.
        unitRows.beginUpload();
        connection.sender().send (knobRequest, true, [&unitRows] (const UnitRequestSender::Reply&)
                                  { unitRows.endUpload(); });
    }
}

void KnobSync::pullDeviceState()
{
    const auto& knobs = panel.getKnobs();
    const auto rows = receiver.getDeviceRows();
    recomputeKnobScale (rows);

    // Held for the rest of the call because knob components and buttons change below; the call can
    // come from a thread other than the message thread.
    const auto messageThreadLock = lockMessageThreadUnlessOnIt();

    for (int k = 0; k < KnobMap::knobCount && k < static_cast<int> (knobs.size()); ++k)
    {
        const auto slot = static_cast<size_t> (k);
        const auto control = static_cast<size_t> (KnobMap::controlOf[slot]);

        // A row without a usable range leaves the knob as it is.
        if (const auto value = pluginValueOf (rows[control]))
        {
            // Asynchronous notification, as this may run off the message thread while the lock is
            // held.
            knobs[slot]->setValue (*value, juce::sendNotificationAsync);
            globalData.parameterValues[slot] = *value;
            globalData.parameterChanged[slot].raise();

            // The host shows the unit's values from the first contact on, not from their next change.
            processor.setParameterNotifyingHost (k, *value);
            panel.showUnitValue (k, rows[control][StateMessage::value]);
        }
        // Recorded even when the row was refused, so the first sync pass does not read the pulled
        // values as turns on the unit.
        memory.previousRows[control][StateMessage::value] = rows[control][StateMessage::value];
    }

    // Cleared after the knobs moved, so nothing stays pending to send from before the pull.
    memory.currentValues = {};
    memory.lastSentValues = {};
    knobScale = {};
    memory.sendPending = {};

    for (const auto& s : panel.switchStates())
    {
        // Bypass is taken over only when the unit's differs; the others always.
        const auto unitValue = rows[static_cast<size_t> (KnobMap::controlOf[static_cast<size_t> (s.index)])][StateMessage::value];
        // A bypass equal to the unit's is left alone, so its changed flag is not raised.
        if (s.index == KnobMap::bypassIndex && unitValue == static_cast<float> (s.value.load()))
            continue;

        // Only exactly 1.0 counts as on; for example 0.5 gives 0.
        const int state = unitValue == 1.0f ? 1 : 0;
        if (auto* button = panel.switchButton (s.index))
            button->SetState (state);
        s.value = state;
        s.changed.raise();
    }

    // Set last, once knobs and switches carry the unit's values.
    deviceReady = true;
}

void KnobSync::resendKnobValues()
{
    const auto& knobs = panel.getKnobs();
    // Six slots; with fewer knob components the remaining slots go as 0.
    std::array<float, 6> values {};
    for (size_t i = 0; i < values.size() && i < knobs.size(); ++i)
        values[i] = static_cast<float> (knobs[i]->getValue());

    connection.sender().send (buildResendRequest (values), true);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
