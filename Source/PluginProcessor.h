#pragma once

#include "HostState.h"
#include "Knob.h"
#include "MeterAngleTable.h"
#include "MyImageButton.h"
#include "PresetOverwriteQuestion.h"

#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/GlobalData/Workers.h"
#include "Globale module/Load&Safe/LoadFiles.h"
#include "Globale module/MasterDeviceChecker/MasterDeviceChecker.h"
#include "Globale module/PluginCommunication/PluginCommunication.h"
#include "Globale module/TCPIP/TCP & IP.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The host-facing processor of every deliverable. Audio passes through untouched; the processor
    owns everything an instance consists of and keeps the nine knobs and the unit in step from its
    40 ms tick. The host sees nine legacy parameters named by the knob labels. */
class LumoraRCProcessor : public juce::AudioProcessor, private juce::Timer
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

    /** One pass of the 40 ms timer; tests call it directly. */
    void tick();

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
    Knob* getKnob (int index) const noexcept;
    bool areKnobsCreated() const noexcept { return knobsCreated; }

private:
    void timerCallback() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createPlaceholderParameters();

    /** The master's device search, started once by its first tick. */
    void startDeviceSearch();
    /** The master's periodic re-discovery, created once the unit is connected. */
    void startDeviceChecker();

    std::vector<float> knobValues() const;
    void applyRestoreSteps (const std::vector<RestoreStep>& steps, bool fromHost);
    bool writePresetFile (const juce::File& preset) const;

    std::atomic<bool> syncThreadRunning { false };
    juce::AudioProcessorValueTreeState parameterTree;
    std::atomic<bool> statePending { false };
    std::unique_ptr<ProductDesign> productDesign;
    std::unique_ptr<GlobalData> globalData;
    std::unique_ptr<SafeAndLoad> safeAndLoad;
    std::unique_ptr<TCPIP> tcpip;
    std::unique_ptr<PluginCommunication> pluginCommunication;
    std::unique_ptr<Broadcast> broadcast;
    std::unique_ptr<MasterDeviceChecker> masterDeviceChecker;
    std::unique_ptr<MyImageButton> bypassButton;
    std::unique_ptr<MyImageButton> hz120Button;
    std::unique_ptr<MyImageButton> hz60Button;
    std::unique_ptr<MyImageButton> eqCompButton;
    std::unique_ptr<MyImageButton> deactivateButton;
    std::atomic<bool> editorOpen { false };
    std::vector<std::unique_ptr<Knob>> knobs;
    std::atomic<bool> inTick { false };
    std::atomic<bool> knobsCreated { false };
    std::atomic<bool> finderStarted { false };
    MeterAngleTable meterAngleTable;
    NeedleSmoother needleSmoother;
    std::unique_ptr<PresetOverwriteQuestion> overwriteQuestion;

    // Declared last: its threads end before anything they use is released.
    Workers workers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LumoraRCProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoraRCProcessor)
};
