#pragma once

#include "PanelControls.h"
#include "StateReceiver.h"
#include "SyncDecision.h"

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

    KnobSync (juce::AudioProcessor& processor,
              GlobalData& globalData,
              PanelControls& panel,
              UnitConnection& connection,
              StateReceiver& receiver,
              std::atomic<bool>& statePending,
              const std::atomic<bool>& editorOpen);

    /** Takes the knob components' values as the values to compare and send. */
    void copyKnobValues();

    /** Two-way synchronisation with the rows the tick waited for: decided by SyncDecision from
        what the pass sees, then done. 1. */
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
    /** What a synchronisation pass sees besides its memory. */
    SyncDecision::Seen seeSync();
    /** Does a pass's steps. */
    void syncAsDecided (const SyncDecision::Steps& steps, const StateMessage::Rows& rows);
    /** The unit's value of a knob becomes the plug-in's and the host's, as for a turn on the unit. */
    void takeUnitValue (int knob, const StateMessage::Row& row);
    /** The host's value of a knob that no window shows: the knob moves quietly, and it goes. */
    void takeHostValue (int knob, const StateMessage::Row& row);
    void sendBrightness (const StateMessage::Rows& rows);

    juce::AudioProcessor& processor;
    GlobalData& globalData;
    PanelControls& panel;
    UnitConnection& connection;
    StateReceiver& receiver;
    std::atomic<bool>& statePending;
    const std::atomic<bool>& editorOpen;

    std::string knobRequest;
    SyncDecision::Memory memory;
    std::array<float, valueSlots> knobScale {};
    std::atomic<bool> deviceReady { false };

    JUCE_DECLARE_NON_COPYABLE (KnobSync)
};
