#pragma once

#include "Source/editor/EditorPictures.h"
#include "Source/editor/WindowFonts.h"
#include "Source/presets/PresetStore.h"
#include "Source/processor/HostParameters.h"
#include "Source/processor/InstanceServices.h"
#include "Source/processor/KnobSync.h"
#include "Source/processor/PanelControls.h"
#include "Source/processor/StateReceiver.h"
#include "Source/processor/UnitExchange.h"
#include "Source/processor/UnitInfoReads.h"
#include "Source/unit/UnitConnection.h"

#include "Globale module/Helpers/SharedClock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

/** The host-facing processor of every deliverable. Audio passes through untouched; the processor
    owns everything an instance consists of and keeps the nine knobs and the unit in step from its
    40 ms tick. The host sees nine legacy parameters named by the knob labels.

    It is a table of contents: the framework's calls, the tick and the operations named for the
    processor each call the collaborator that does the work, declared below in the order they are
    built (and in reverse, released). */
class LumoraRCProcessor : public juce::AudioProcessor
{
public:
    static constexpr int tickPeriodMs = 40;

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

    // The exchange with the unit (KnobSync, StateReceiver, UnitInfoReads). ---------------------
    void copyKnobValues() { knobSync.copyKnobValues(); }
    int syncKnobsWithDevice() { return knobSync.syncKnobsWithDevice(); }
    void uploadAllKnobs() { knobSync.uploadAllKnobs(); }
    void pullDeviceState() { knobSync.pullDeviceState(); }
    void resendKnobValues() { knobSync.resendKnobValues(); }
    int GetDevicePort() { return unitInfo.GetDevicePort(); }
    std::string GetSerialFromDevice() { return unitInfo.GetSerialFromDevice(); }
    void receiveDeviceState (std::stop_token stop = {}) { receiver.receiveDeviceState (stop); }
    void parseDeviceState (std::string_view message) { receiver.parseDeviceState (message); }

    /** Replaces the connection to the unit (tests play the unit through their own). */
    void setUnitLink (std::unique_ptr<UnitLink> link);

    bool isDeviceReady() const noexcept { return knobSync.isDeviceReady(); }
    bool isSyncThreadRunning() const noexcept { return exchange.isSyncThreadRunning(); }
    bool isSenderRunning() const { return connection.sender().isBusy(); }
    /** True while a worker waits for the unit on behalf of the tick. */
    bool isWaitingForUnit() const { return exchange.isWaitingForRows() || unitInfo.isWaitingForUnit(); }
    /** True while the result of such a wait waits for the next pass to take it. */
    bool hasUnitAnswersToTake() const { return exchange.hasRowsToTake() || unitInfo.hasAnswersToTake(); }
    std::string getKnobRequest() const { return knobSync.getKnobRequest(); }
    bool isEditorOpen() const noexcept { return editorOpen; }
    void setEditorOpen (bool isOpen) noexcept { editorOpen = isOpen; }

    // The panel and the presets (PanelControls, PresetStore). -----------------------------------
    /** Creates the knob components once; later calls do nothing. */
    void createKnobComponents() { panel.createKnobComponents(); }

    /** Loads a preset file into the knobs and switches; the unit gets them with the next sync. */
    void loadPresetFile (const std::string& path) { presets.loadPresetFile (path); }

    /** Saves the knobs to GlobalData::presetSaveName, asking first when the file exists. */
    void savePresetWithOverwriteCheck();

    /** The answer to the overwrite question about one preset file: 1 replaces it. */
    static void SafeCustomPreset_Callback (int result, juce::WeakReference<LumoraRCProcessor> processor, const juce::File& preset);

    /** The folder that holds every preset file. */
    juce::File getPresetRoot() const { return presets.getPresetRoot(); }

    /** Replaces the box that asks before a preset is overwritten (tests answer it themselves). */
    void setPresetOverwriteQuestion (std::unique_ptr<PresetOverwriteQuestion> question) { presets.setPresetOverwriteQuestion (std::move (question)); }

    bool isStatePending() const noexcept { return statePending; }
    MyImageButton* getBypassButton() const noexcept { return &panel.getBypassButton(); }
    MyImageButton* getHz60Button() const noexcept { return &panel.getHz60Button(); }
    MyImageButton* getHz120Button() const noexcept { return &panel.getHz120Button(); }
    MyImageButton* getEqCompButton() const noexcept { return &panel.getEqCompButton(); }
    MyImageButton* getDeactivateButton() const noexcept { return &panel.getDeactivateButton(); }

    // The instance's services. -------------------------------------------------------------
    GlobalData* getGlobalData() const noexcept { return services.getGlobalData(); }
    const ProductDesign* getProductDesign() const noexcept { return services.getProductDesign(); }
    SafeAndLoad* getSafeAndLoad() const noexcept { return services.getSafeAndLoad(); }
    TCPIP* getTcpip() const noexcept { return services.getTcpip(); }
    Broadcast* getBroadcast() const noexcept { return services.getBroadcast(); }
    PluginCommunication* getPluginCommunication() const noexcept { return services.getPluginCommunication(); }
    MasterDeviceChecker* getMasterDeviceChecker() const noexcept { return services.getMasterDeviceChecker(); }
    /** Knob component i, made first when called on the message thread; null outside 0..8. */
    Knob* getKnob (int index);
    bool areKnobsCreated() const noexcept { return panel.areKnobsCreated(); }
    bool isDeviceSearchStarted() const noexcept { return services.isDeviceSearchStarted(); }

private:
    /** The 40 ms tick, called by the process's shared clock on the message thread. */
    void timerCallback();

    // Declared first, so built first and released last: while the processor is built and while it
    // goes, a caller off the message thread holds the message thread off, so that every member
    // below (the components, GlobalData, which closes the instance's windows) is made and released with no timer or message running beside it.
    std::unique_ptr<juce::MessageManagerLock> messageThreadHold;

    std::atomic<bool> statePending { false }; // a restored host state waits for its upload
    std::atomic<bool> editorOpen { false };
    std::atomic<bool> inTick { false };
    bool firstTickDone = false; // message thread only
    // The window's typefaces, from the first tick on (made on the message thread); released after
    // every component of the instance.
    std::optional<juce::SharedResourcePointer<WindowFonts>> windowFonts;

    InstanceServices services; // threads, shared state, settings, HTTP client, instances, discovery
    GlobalData& globalData;
    UnitConnection connection; // the link to the unit and the ordered sender
    PanelControls panel; // the knobs and switches
    HostParameters hostParameters;
    StateReceiver receiver; // the unit's rows and the meter needle
    UnitInfoReads unitInfo; // the unit's port and serial number
    KnobSync knobSync; // the values both ways
    UnitExchange exchange; // the tick's step with a connected unit
    PresetStore presets; // host state and preset files

    // Holds the window's decoded pictures for the life of the instance, so that reopening the
    // window does not decode them again; they are shared by every instance of the process.
    juce::SharedResourcePointer<EditorPictures> editorPictures;

    // After everything the jobs use: raises please-exit and ends every job before any of it goes.
    InstanceServices::JobsStop jobsStop { services };

    // Last, so it stops first: no tick runs while the rest goes.
    std::unique_ptr<SharedClock::Beat> tickBeat;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LumoraRCProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoraRCProcessor)
};
