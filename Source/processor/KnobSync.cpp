#include "KnobSync.h"

#include "HostParameters.h"
#include "MessageThreadHold.h"

#include "Source/unit/KnobMap.h"
#include "Source/unit/KnobRequest.h"

#include "Globale module/Load&Safe/StringConversions.h"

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
    for (size_t i = 0; i < knobs.size() && i < currentValues.size(); ++i)
        currentValues[i] = static_cast<float> (knobs[i]->getValue());
}

void KnobSync::recomputeKnobScale (const StateMessage::Rows& rows)
{
    for (size_t c = 0; c < rows.size(); ++c)
    {
        const auto maximum = rows[c][StateMessage::maximum];
        const auto minimum = rows[c][StateMessage::minimum];
        knobScale[c] = isUsableRange (maximum, minimum) ? 1.0f / (maximum - minimum) : 0.0f;
    }
}

std::optional<float> KnobSync::unitValueToSend (int index, const StateMessage::Row& row) const
{
    const auto slot = static_cast<size_t> (index);

    // A knob still where the unit or the host put it carries that value back unchanged.
    if (const auto shown = panel.shownUnitValue (index, currentValues[slot]))
        return shown;

    return nearestUnitValue (row, currentValues[slot]);
}

std::string KnobSync::buildQueuedRequest (const std::vector<int>& queue, const StateMessage::Rows& rows)
{
    std::vector<KnobPair> pairs;

    for (const auto index : queue)
    {
        const auto control = KnobMap::controlOf[static_cast<size_t> (index)];

        // A row without a usable range cannot carry a value to the unit; the value stays queued.
        const auto unitValue = unitValueToSend (index, rows[static_cast<size_t> (control)]);
        if (! unitValue.has_value())
            continue;

        pairs.push_back ({ control, *unitValue });
        lastSentValues[static_cast<size_t> (index)] = currentValues[static_cast<size_t> (index)];
        sendPending[static_cast<size_t> (index)] = false;
        sentAt[static_cast<size_t> (index)] = Clock::now();
        sentUnitValues[static_cast<size_t> (index)] = *unitValue;
    }

    return buildKnobRequest (pairs);
}

void KnobSync::takeUnitValue (int knob, const StateMessage::Row& row)
{
    const auto slot = static_cast<size_t> (knob);
    sendPending[slot] = false;

    if (const auto value = pluginValueOf (row))
    {
        processor.setParameterNotifyingHost (knob, *value);
        panel.getKnobs()[slot]->setValue (*value, juce::sendNotificationSync);
        panel.showUnitValue (knob, row[StateMessage::value]);
    }
}

bool KnobSync::wasTurnedOnUnit (size_t slot, const std::optional<UnitRows::TurnedInGap>& turnedInGap) const
{
    const auto control = static_cast<size_t> (KnobMap::controlOf[slot]);
    if (! turnedInGap.has_value() || ! turnedInGap->controls[control])
        return false;

    // A value this side changed, or sent shortly before or during the gap and not yet shown by the
    // unit then, is this side's: the unit shows it, or is still to; taken from the unit, it would
    // fight the host's latest.
    const bool changedHere = sendPending[slot] || currentValues[slot] != lastSentValues[slot] || globalData.parameterChanged[slot].isRaised();
    const bool sentLately = sentAt[slot] + sentJustBeforeGap >= turnedInGap->heardBefore
                            && sentUnitValues[slot] != turnedInGap->before[control][StateMessage::value];
    return ! changedHere && ! sentLately;
}

int KnobSync::syncKnobsWithDevice()
{
    const auto& knobs = panel.getKnobs();
    const auto rows = receiver.getDeviceRows();
    const auto turnedInGap = receiver.getUnitRows().takeTurnedInGap();
    recomputeKnobScale (rows);

    std::vector<int> queue;

    for (int k = 0; k < KnobMap::knobCount && k < static_cast<int> (knobs.size()); ++k)
    {
        const auto slot = static_cast<size_t> (k);
        const auto& row = rows[static_cast<size_t> (KnobMap::controlOf[slot])];

        if (row[StateMessage::changed] != 0.0f)
        {
            // Turned on the unit: the unit's value wins, and the host hears of it.
            globalData.knobIndicators[slot] = true;
            takeUnitValue (k, row);
            continue;
        }

        globalData.knobIndicators[slot] = false;

        if (wasTurnedOnUnit (slot, turnedInGap))
        {
            // Turned while nothing was heard, its mark gone by now: taken as on first contact.
            takeUnitValue (k, row);
            continue;
        }

        if (sendPending[slot] || currentValues[slot] != lastSentValues[slot])
        {
            sendPending[slot] = true;
            queue.push_back (k);
        }
        else if (! editorOpen && globalData.parameterChanged[slot].take())
        {
            // Host automation while no editor shows the knob: move it quietly and send the unit's
            // step nearest the host's value. The knob's own position, on its grid, counts as sent:
            // sent again, it would step the unit back and forth along a host's ramp.
            const auto value = HostParameters::clampToUnit (globalData.parameterValues[slot]);
            knobs[slot]->setValueQuietly (value);
            currentValues[slot] = static_cast<float> (knobs[slot]->getValue());
            lastSentValues[slot] = currentValues[slot];
            panel.forgetUnitValue (k);
            if (const auto unitValue = nearestUnitValue (row, value))
                panel.showUnitValue (k, *unitValue);
            sendPending[slot] = true;
            queue.push_back (k);
        }
    }

    for (const auto& s : panel.switchStates())
    {
        const auto slot = static_cast<size_t> (s.index);
        const auto control = static_cast<size_t> (KnobMap::controlOf[slot]);

        if (s.changed.take())
        {
            currentValues[slot] = static_cast<float> (s.value.load());
            sendPending[slot] = true;
            queue.push_back (s.index);
        }
        else if (sendPending[slot])
        {
            // Clicked while the last request was too recent: still on its way.
            queue.push_back (s.index);
        }
        else if (rows[control][StateMessage::value] != previousRows[control][StateMessage::value])
        {
            if (auto* button = panel.switchButton (s.index))
                button->SetState (FloatToIntTruncated (rows[control][StateMessage::value]));
            previousRows[control][StateMessage::value] = rows[control][StateMessage::value];
        }
    }

    const auto now = juce::Time::currentTimeMillis();
    const auto last = globalData.lastKnobRequestTime.load();
    const bool paced = now - last > requestPacingMs || now < last;

    // Changes made while a request is still on its way wait and go together with the latest values.
    if (! queue.empty() && (paced || statePending) && ! connection.sender().isBusy())
    {
        const auto request = buildQueuedRequest (queue, rows);
        if (! request.empty())
        {
            knobRequest = request;
            statePending = false;
            connection.sender().send (request, true);
            globalData.lastKnobRequestTime = now;
        }
    }

    if (globalData.brightnessChanged.take())
        connection.sender().send (buildBrightnessRequest (globalData.brightness), true);

    const auto& brightnessRow = rows[KnobMap::brightnessRow];
    globalData.brightness = brightnessRow[StateMessage::value];
    globalData.brightnessMax = brightnessRow[StateMessage::maximum];
    globalData.brightnessMin = brightnessRow[StateMessage::minimum];

    return 1;
}

void KnobSync::uploadAllKnobs()
{
    std::vector<int> queue;
    for (int k = 0; k < KnobMap::knobCount && k < static_cast<int> (panel.getKnobs().size()); ++k)
        queue.push_back (k);

    currentValues[KnobMap::bypassIndex] = static_cast<float> (globalData.bypass.load());
    currentValues[KnobMap::hz60Index] = static_cast<float> (globalData.hz60.load());
    currentValues[KnobMap::hz120Index] = static_cast<float> (globalData.hz120.load());
    currentValues[KnobMap::eqCompIndex] = static_cast<float> (globalData.eqComp.load());
    for (int index : { KnobMap::bypassIndex, KnobMap::hz60Index, KnobMap::hz120Index, KnobMap::eqCompIndex })
        queue.push_back (index);

    const auto rows = receiver.getDeviceRows();
    recomputeKnobScale (rows);

    knobRequest = buildQueuedRequest (queue, rows);
    statePending = false;

    // Behind a request still on its way, never before it: the restored values must arrive last.
    // Until the unit has answered, no rows it sends count: they may show it before the upload.
    if (! knobRequest.empty())
    {
        auto& unitRows = receiver.getUnitRows();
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

    const auto messageThreadLock = lockMessageThreadUnlessOnIt();

    for (int k = 0; k < KnobMap::knobCount && k < static_cast<int> (knobs.size()); ++k)
    {
        const auto slot = static_cast<size_t> (k);
        const auto control = static_cast<size_t> (KnobMap::controlOf[slot]);

        // A row without a usable range leaves the knob as it is.
        if (const auto value = pluginValueOf (rows[control]))
        {
            knobs[slot]->setValue (*value, juce::sendNotificationAsync);
            globalData.parameterValues[slot] = *value;
            globalData.parameterChanged[slot].raise();

            // The host shows the unit's values from the first contact on, not from their next change.
            processor.setParameterNotifyingHost (k, *value);
            panel.showUnitValue (k, rows[control][StateMessage::value]);
        }
        previousRows[control][StateMessage::value] = rows[control][StateMessage::value];
    }

    currentValues = {};
    lastSentValues = {};
    knobScale = {};
    sendPending = {};

    for (const auto& s : panel.switchStates())
    {
        // Bypass is taken over only when the unit's differs; the others always.
        const auto unitValue = rows[static_cast<size_t> (KnobMap::controlOf[static_cast<size_t> (s.index)])][StateMessage::value];
        if (s.index == KnobMap::bypassIndex && unitValue == static_cast<float> (s.value.load()))
            continue;

        const int state = unitValue == 1.0f ? 1 : 0;
        if (auto* button = panel.switchButton (s.index))
            button->SetState (state);
        s.value = state;
        s.changed.raise();
    }

    deviceReady = true;
}

void KnobSync::resendKnobValues()
{
    const auto& knobs = panel.getKnobs();
    std::array<float, 6> values {};
    for (size_t i = 0; i < values.size() && i < knobs.size(); ++i)
        values[i] = static_cast<float> (knobs[i]->getValue());

    connection.sender().send (buildResendRequest (values), true);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
