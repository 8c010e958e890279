#pragma once

#include "HostState.h"
#include "PresetOverwriteQuestion.h"

#include "Source/processor/HostParameters.h"
#include "Source/processor/PanelControls.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/** The plug-in's settings outside the unit: the state the host keeps with its project and the
    preset files of the preset page, both one small "Root" document. A restored host state is
    marked for the upload to the unit; a loaded preset reaches the unit through the ordinary
    synchronisation of changed knobs and switches. */
class PresetStore
{
public:
    PresetStore (juce::AudioProcessor& processor,
                 GlobalData& globalData,
                 const ProductDesign& productDesign,
                 PanelControls& panel,
                 HostParameters& hostParameters,
                 std::atomic<bool>& statePending,
                 const std::atomic<bool>& editorOpen);

    /** The state document, from what the host reads of the parameters: never waits for the
        message thread. */
    void getStateInformation (juce::MemoryBlock& destData);

    /** Takes a state the host restores; the knobs and switches follow on the message thread when
        the call comes from another. */
    void setStateInformation (const void* data, int sizeInBytes);

    /** Loads a preset file into the knobs and switches; the unit gets them with the next sync. */
    void loadPresetFile (const std::string& path);

    /** Saves the knobs to GlobalData::presetSaveName; when the file exists, the question decides,
        and its answer goes to onAnswer with the file, which writes it with writePresetFile. */
    void savePresetWithOverwriteCheck (std::function<void (int result, const juce::File& preset)> onAnswer);

    /** Writes the knobs' values into a preset file in one step. Once written, the preset page lists
        its folder again (GlobalData::presetSaved); a write that fails is told to the user and leaves
        any preset of that name as it was. False when it failed. */
    bool writePresetFile (const juce::File& preset) const;

    /** The folder that holds every preset file. */
    juce::File getPresetRoot() const;

    /** Replaces the box that asks before a preset is overwritten (tests answer it themselves). */
    void setPresetOverwriteQuestion (std::unique_ptr<PresetOverwriteQuestion> question);

private:
    void applyRestoreSteps (const std::vector<RestoreStep>& steps, bool fromHost);

    /** Tells the user why a preset was not loaded or saved, as the preset page tells its own refusals. */
    void tellAboutPreset (const juce::String& message) const;

    juce::AudioProcessor& processor;
    GlobalData& globalData;
    const ProductDesign& productDesign;
    PanelControls& panel;
    HostParameters& hostParameters;
    std::atomic<bool>& statePending;
    const std::atomic<bool>& editorOpen;

    std::unique_ptr<PresetOverwriteQuestion> overwriteQuestion;

    JUCE_DECLARE_NON_COPYABLE (PresetStore)
};
