#pragma once

#include "PanelControls.h"
#include "StateReceiver.h"

#include "Source/unit/StateMessage.h"
#include "Source/unit/UnitConnection.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

/** Keeps the nine knobs and four switches of the plug-in and of the unit in step, with the rows
    the tick waited for: applies what the unit changed, queues what changed here and sends it
    through the ordered sender, at most one request about every 100 ms. Also the whole upload
    after a restored host state, the first pull of the unit's values, and the resend after
    Deactivate. Runs on the message thread and never waits for the unit. */
class KnobSync
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int valueSlots = KnobMap::slotCount;
    static constexpr int requestPacingMs = 100;

    /** A value sent this shortly before a gap in the unit's state, or during it, that the unit did
        not yet show before the gap may still be on its way: a knob whose value differs after the
        gap is then taken for this side's change, not for a turn on the unit, and is left to the
        value sent. */
    static constexpr std::chrono::milliseconds sentJustBeforeGap { 1000 };

    KnobSync (juce::AudioProcessor& processor,
              GlobalData& globalData,
              PanelControls& panel,
              UnitConnection& connection,
              StateReceiver& receiver,
              std::atomic<bool>& statePending,
              const std::atomic<bool>& editorOpen);

    /** Takes the knob components' values as the values to compare and send. */
    void copyKnobValues();

    /** Two-way synchronisation with the rows the tick waited for. 1. */
    int syncKnobsWithDevice();

    /** Sends every knob and switch after the host restored a state. */
    void uploadAllKnobs();

    /** First contact: the unit's values become the plug-in's. */
    void pullDeviceState();

    /** Sends the first six knobs again after Deactivate was switched off. */
    void resendKnobValues();

    /** The unit's values have been taken over since the last change of unit. */
    bool isDeviceReady() const noexcept { return deviceReady; }
    void setDeviceReady (bool ready) noexcept { deviceReady = ready; }

    std::string getKnobRequest() const { return knobRequest; }

private:
    void recomputeKnobScale (const StateMessage::Rows& rows);
    std::string buildQueuedRequest (const std::vector<int>& queue, const StateMessage::Rows& rows);
    std::optional<float> unitValueToSend (int index, const StateMessage::Row& row) const;
    /** The unit's value of a knob becomes the plug-in's and the host's, as for a turn on the unit. */
    void takeUnitValue (int knob, const StateMessage::Row& row);
    /** Whether a knob that changed across a gap in the unit's state was turned on the unit. */
    bool wasTurnedOnUnit (size_t slot, const std::optional<UnitRows::TurnedInGap>& turnedInGap) const;

    juce::AudioProcessor& processor;
    GlobalData& globalData;
    PanelControls& panel;
    UnitConnection& connection;
    StateReceiver& receiver;
    std::atomic<bool>& statePending;
    const std::atomic<bool>& editorOpen;

    std::string knobRequest;
    std::array<float, valueSlots> currentValues {};
    std::array<float, valueSlots> lastSentValues {};
    std::array<bool, valueSlots> sendPending {}; // queued and not yet sent: survives the pacing
    std::array<Clock::time_point, valueSlots> sentAt {}; // when each value last went into a request
    std::array<float, valueSlots> sentUnitValues {}; // and the unit's value it carried
    StateMessage::Rows previousRows {};
    std::array<float, valueSlots> knobScale {};
    std::atomic<bool> deviceReady { false };

    JUCE_DECLARE_NON_COPYABLE (KnobSync)
};
