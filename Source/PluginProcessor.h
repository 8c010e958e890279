#pragma once

#include "EditorPictures.h"
#include "HostState.h"
#include "Knob.h"
#include "KnobMap.h"
#include "MeterAngleTable.h"
#include "MyImageButton.h"
#include "PendingJob.h"
#include "PresetOverwriteQuestion.h"
#include "StateMessage.h"
#include "UnitLink.h"
#include "UnitRequestSender.h"
#include "UnitRows.h"

#include "Globale module/DeviceFinder/UnitReadLog.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/GlobalData/SharedClock.h"
#include "Globale module/GlobalData/Workers.h"
#include "Globale module/Load&Safe/LoadFiles.h"

class Broadcast;
class MasterDeviceChecker;
class PluginCommunication;
class TCPIP;

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

/** The host-facing processor of every deliverable. Audio passes through untouched; the processor
    owns everything an instance consists of and keeps the nine knobs and the unit in step from its
    40 ms tick. The host sees nine legacy parameters named by the knob labels. */
class LumoraRCProcessor : public juce::AudioProcessor
{
public:
    static constexpr int tickPeriodMs = 40;
    static constexpr int placeholderCount = 6;
    static constexpr int valueSlots = 20;

    LumoraRCProcessor();
    ~LumoraRCProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The legacy parameter interface through which hosts see the nine knobs.
    int getNumParameters() override;
    const juce::String getParameterName (int index) override;
    juce::String getParameterName (int index, int maximumStringLength) override;
    float getParameter (int index) override;
    const juce::String getParameterText (int index) override;
    juce::String getParameterText (int index, int maximumStringLength) override;
    void setParameter (int index, float newValue) override;

    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int index) const override;
    bool isOutputChannelStereoPair (int index) const override;

    /** One pass of the 40 ms timer; tests call it directly. It never waits for the unit: what needs
        a wait runs on a worker, and a later pass goes on with its result. */
    void tick();

    /** Serves a request to re-read the unit's serial number and port after another unit was picked:
        a worker reads them, and a later call stores what it found. */
    void refreshDeviceInfo();

    // The exchange with the unit, run by the tick on the message thread. Nothing here waits for
    // the unit: the tick has the workers wait for its rows, port and serial number and goes on
    // with their results on a later pass; requests go out through the ordered sender. -----------
    /** Takes the knob components' values as the values to compare and send. */
    void copyKnobValues();

    /** Two-way synchronisation with the rows the tick waited for: applies what the unit changed,
        queues what changed here and sends it, at most one request about every 100 ms. 1. */
    int syncKnobsWithDevice();

    /** Sends every knob and switch after the host restored a state. */
    void uploadAllKnobs();

    /** First contact: the unit's values become the plug-in's. */
    void pullDeviceState();

    /** Sends the first six knobs again after Deactivate was switched off. */
    void resendKnobValues();

    /** The unit's UDP state port, read from "/info"; 0 when it cannot be read. Waits for the unit:
        for workers only. */
    int GetDevicePort();

    /** The unit's serial number from "/dinfo", or "Error". Waits for the unit: for workers only. */
    std::string GetSerialFromDevice();

    /** Receives one state datagram and parses it, or counts a missing one; after more than ten
        missing ones tests whether the unit is still there. Waits: for workers only. */
    void receiveDeviceState (std::stop_token stop = {});

    /** Parses one state message into the unit's rows and moves the needle. */
    void parseDeviceState (std::string_view message);

    /** Replaces the connection to the unit (tests play the unit through their own). */
    void setUnitLink (std::unique_ptr<UnitLink> link);

    using DeviceRows = StateMessage::Rows;
    DeviceRows getDeviceRows() const;

    bool isDeviceReady() const noexcept { return deviceReady; }
    bool isSyncThreadRunning() const noexcept { return syncThreadRunning; }
    bool isSenderRunning() const { return requestSender->isBusy(); }
    /** True while a worker waits for the unit on behalf of the tick. */
    bool isWaitingForUnit() const;
    /** True while the result of such a wait waits for the next pass to take it. */
    bool hasUnitAnswersToTake() const;
    std::string getKnobRequest() const { return knobRequest; }
    bool isEditorOpen() const noexcept { return editorOpen; }
    void setEditorOpen (bool isOpen) noexcept { editorOpen = isOpen; }

    /** Creates the knob components once; later calls do nothing. */
    void createKnobComponents();

    /** Loads a preset file into the knobs and switches; the unit gets them with the next sync. */
    void loadPresetFile (const std::string& path);

    /** Saves the knobs to GlobalData::presetSaveName, asking first when the file exists. */
    void savePresetWithOverwriteCheck();

    /** The answer to the overwrite question about one preset file: 1 replaces it. */
    static void SafeCustomPreset_Callback (int result, juce::WeakReference<LumoraRCProcessor> processor, const juce::File& preset);

    /** The folder that holds every preset file. */
    juce::File getPresetRoot() const;

    /** Replaces the box that asks before a preset is overwritten (tests answer it themselves). */
    void setPresetOverwriteQuestion (std::unique_ptr<PresetOverwriteQuestion> question);

    bool isStatePending() const noexcept { return statePending; }
    MyImageButton* getBypassButton() const noexcept { return bypassButton.get(); }
    MyImageButton* getHz60Button() const noexcept { return hz60Button.get(); }
    MyImageButton* getHz120Button() const noexcept { return hz120Button.get(); }
    MyImageButton* getEqCompButton() const noexcept { return eqCompButton.get(); }
    MyImageButton* getDeactivateButton() const noexcept { return deactivateButton.get(); }
    const MeterAngleTable& getMeterAngleTable() const noexcept { return meterAngleTable; }

    GlobalData* getGlobalData() const noexcept { return globalData.get(); }
    const ProductDesign* getProductDesign() const noexcept { return productDesign.get(); }
    SafeAndLoad* getSafeAndLoad() const noexcept { return safeAndLoad.get(); }
    TCPIP* getTcpip() const noexcept { return tcpip.get(); }
    Broadcast* getBroadcast() const noexcept { return broadcast.get(); }
    PluginCommunication* getPluginCommunication() const noexcept { return pluginCommunication.get(); }
    MasterDeviceChecker* getMasterDeviceChecker() const noexcept { return masterDeviceChecker.get(); }
    /** Knob component i, made first when called on the message thread; null outside 0..8. */
    Knob* getKnob (int index);
    bool areKnobsCreated() const noexcept { return knobsCreated; }
    bool isDeviceSearchStarted() const noexcept { return finderStarted; }

private:
    /** The 40 ms tick, called by the process's shared clock on the message thread. */
    void timerCallback();

    static juce::AudioProcessorValueTreeState::ParameterLayout createPlaceholderParameters();

    std::vector<float> knobValues() const;
    Knob* existingKnob (int index) const noexcept;
    void applyRestoreSteps (const std::vector<RestoreStep>& steps, bool fromHost);
    bool writePresetFile (const juce::File& preset) const;

    /** Tells the user why a preset was not loaded or saved, as the preset page tells its own refusals. */
    void tellAboutPreset (const juce::String& message) const;

    // Unit exchange
    static constexpr int rowWaitAttempts = 11;
    static constexpr int rowWaitSleepMs = 100;
    static constexpr int requestPacingMs = 100;
    static constexpr int missingReceivesBeforeTest = 10;

    /** How a wait for the unit's rows stands for the step that asked. */
    enum class RowsWait
    {
        waiting, // a worker still waits; the step goes on in a later pass
        arrived, // current rows are there (or "/info" answered): the step goes on
        failed // "/info" gave nothing: the step is skipped, a later pass tries again
    };
    struct RowsWaitResult
    {
        RowsWait outcome;
        UnitRows::Ticket ticket;
    };
    struct UnitInfo
    {
        std::string serial;
        int port;
    };

    void exchangeWithUnit();
    bool devicePortKnown();
    RowsWait awaitDeviceRows (bool receiveFirst);
    RowsWaitResult waitForDeviceRows (bool receiveFirst, std::stop_token stop);
    void parseDeviceState (std::string_view message, UnitRows::Ticket ticket);

    // The knobs and switches belong to the message thread; a host call from another thread leaves
    // its changes to them here, and the message thread's next pass applies them.
    struct PanelChanges
    {
        std::array<std::optional<float>, KnobMap::knobCount> knobs {};
        std::map<MyImageButton*, int> switches;
    };
    void moveKnob (int index, float value);
    void showSwitch (MyImageButton& button, int state);
    void applyPanelChanges();
    void recomputeKnobScale (const DeviceRows& rows);
    std::string buildQueuedRequest (const std::vector<int>& queue, const DeviceRows& rows);
    std::optional<float> unitValueToSend (int index, const StateMessage::Row& row) const;
    void showUnitValue (int index, float unitValue);
    void startReceiveThread();
    void startDeviceSearch();
    void startDeviceChecker();
    void reportConnectionLost();
    std::optional<std::string> requestPage (const std::string& page, bool wholeReplyInOneRecv);
    void logUnusableReply (UnitReadLog::Read read, const std::optional<std::string>& reply, int line);
    MyImageButton* switchButton (int index) const;

    /** A switch's value and changed flag in GlobalData, by its index among the host's values. */
    struct SwitchState
    {
        int index;
        std::atomic<int>& value;
        RequestFlag& changed;
    };
    std::array<SwitchState, 4> switchStates() const;
    SwitchState switchStateOf (int index) const;

    // Declared first, so released last: a destructor that runs off the message thread takes it,
    // and every member below (the parameter tree's timer, the components, GlobalData, which
    // closes the instance's windows) goes while the message thread is held off.
    std::unique_ptr<juce::MessageManagerLock> releaseLock;

    std::atomic<bool> syncThreadRunning { false };
    std::string knobRequest;
    juce::AudioProcessorValueTreeState parameterTree;
    std::atomic<bool> statePending { false };
    std::unique_ptr<ProductDesign> productDesign;
    std::unique_ptr<GlobalData> globalData;
    std::unique_ptr<SafeAndLoad> safeAndLoad;
    std::unique_ptr<TCPIP> tcpip;
    std::unique_ptr<PluginCommunication> pluginCommunication;
    std::unique_ptr<Broadcast> broadcast;
    std::unique_ptr<UnitLink> unitLink;
    std::unique_ptr<UnitRequestSender> requestSender; // every request to the unit, in order
    std::unique_ptr<MyImageButton> bypassButton;
    std::unique_ptr<MyImageButton> hz120Button;
    std::unique_ptr<MyImageButton> hz60Button;
    std::unique_ptr<MyImageButton> eqCompButton;
    std::unique_ptr<MyImageButton> deactivateButton;
    std::unique_ptr<MasterDeviceChecker> masterDeviceChecker;
    std::atomic<bool> editorOpen { false };
    std::atomic<int> emptyReceiveCount { 0 };
    std::vector<std::unique_ptr<Knob>> knobs;
    std::atomic<bool> inTick { false };
    bool firstTickDone = false; // message thread only
    std::array<float, valueSlots> currentValues {};
    std::array<float, valueSlots> lastSentValues {};
    std::array<bool, valueSlots> sendPending {}; // queued and not yet sent: survives the pacing

    /** The unit value a knob's position stands for while the knob stays there: the unit's own
        value when the unit set the knob, the step nearest the host's value when the host did. The
        knob's grid cannot hold every step of the unit, so its position alone would lose one. */
    struct ShownUnitValue
    {
        float knobValue;
        float unitValue;
    };
    std::array<std::optional<ShownUnitValue>, valueSlots> shownUnitValues {};
    UnitRows unitRows;
    PendingJob<RowsWaitResult> rowsJob;
    PendingJob<int> portJob;
    PendingJob<UnitInfo> unitInfoJob;
    bool wasConnected = false;
    DeviceRows previousRows {};
    std::array<float, valueSlots> knobScale {};
    std::atomic<bool> knobsCreated { false };
    std::atomic<bool> deviceReady { false };
    std::atomic<bool> finderStarted { false };
    std::mutex receiveMutex; // one state receive at a time, whichever thread asks
    std::mutex panelMutex;
    PanelChanges panelChanges;
    std::array<std::atomic<float>, KnobMap::knobCount> knobStartValues {}; // host values before the knobs exist
    std::atomic<bool> panelChangesPending { false };
    MeterAngleTable meterAngleTable;
    std::mutex needleMutex; // receives and "/info" replies move the needle from different workers
    NeedleSmoother needleSmoother;
    std::unique_ptr<PresetOverwriteQuestion> overwriteQuestion;

    // Holds the window's decoded pictures for the life of the instance, so that reopening the
    // window does not decode them again; they are shared by every instance of the process.
    juce::SharedResourcePointer<EditorPictures> editorPictures;

    std::unique_ptr<SharedClock::Beat> tickBeat; // the 40 ms tick

    // Declared last: its threads end before anything they use is released.
    Workers workers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LumoraRCProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoraRCProcessor)
};
