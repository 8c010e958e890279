#include "PresetStore.h"

#include "PresetFile.h"

#include "Globale module/Load&Safe/WriteLog.h"
#include "Globale module/PresetPage/PresetDesktop.h"
#include "Globale module/PresetPage/PresetFolder.h"
#include "platform/FileEntries.h"
#include "platform/Files.h"
#include "platform/Folders.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

PresetStore::PresetStore (juce::AudioProcessor& processorToNotify,
                          GlobalData& globalDataToUse,
                          const ProductDesign& productDesignToUse,
                          PanelControls& panelToUse,
                          HostParameters& hostParametersToRead,
                          std::atomic<bool>& statePendingFlag,
                          const std::atomic<bool>& editorIsOpen)
    : processor (processorToNotify)
    , globalData (globalDataToUse)
    , productDesign (productDesignToUse)
    , panel (panelToUse)
    , hostParameters (hostParametersToRead)
    , statePending (statePendingFlag)
    , editorOpen (editorIsOpen)
    , overwriteQuestion (std::make_unique<PresetOverwriteBox>())
{
}

void PresetStore::getStateInformation (juce::MemoryBlock& destData)
{
    // Hosts ask from any thread, some while holding a lock that their message thread needs: the
    // state is what the host reads of the parameters, taken without waiting for the message thread.
    HostStateValues values;
    for (int i = 0; i < productDesign.knobCount; ++i)
        values.knobs.push_back (hostParameters.value (i));
    values.deactivated = globalData.deactivated;
    values.hz60 = globalData.hz60;
    values.hz120 = globalData.hz120;
    values.eqComp = globalData.eqComp;
    values.bypass = globalData.bypass;

    juce::AudioProcessor::copyXmlToBinary (*makeHostStateDocument (values), destData);
}

void PresetStore::setStateInformation (const void* data, int sizeInBytes)
{
    // Like the state read, this never waits for the message thread: the values are taken at once,
    // and the knobs and switches follow on the message thread when the call comes from another.

    // Whatever the host hands over, the values as they then stand go to the unit.
    statePending = true;

    // The block comes straight from the host (a VST2 chunk unchecked): decoded with its size in mind.
    const auto document = readHostStateBlock (data, sizeInBytes > 0 ? static_cast<std::size_t> (sizeInBytes) : 0);
    if (document == nullptr)
        return;

    // An empty preset that some hosts send on their own is ignored.
    if (globalData.zeroPreset && countZeroKnobs (*document, productDesign.knobCount) >= zeroPresetKnobCount)
    {
        statePending = false;
        return;
    }

    applyRestoreSteps (readRestoreSteps (*document, productDesign.knobCount, true), true);
}

void PresetStore::applyRestoreSteps (const std::vector<RestoreStep>& steps, bool fromHost)
{
    bool anyInvalid = false;

    for (const auto& step : steps)
    {
        switch (step.kind)
        {
            case RestoreStep::Kind::deactivate:
                globalData.deactivated = true;
                panel.showSwitch (panel.getDeactivateButton(), 1);
                break;

            case RestoreStep::Kind::switchValue:
            {
                const auto state = panel.switchStateOf (step.index);
                state.value = static_cast<int> (step.value);
                state.changed.raise();

                if (auto* button = panel.switchButton (step.index); button != nullptr && fromHost && editorOpen)
                    panel.showSwitch (*button, static_cast<int> (step.value));
                break;
            }

            case RestoreStep::Kind::knobEmpty:
                statePending = false;
                break;

            case RestoreStep::Kind::knobValue:
                anyInvalid = anyInvalid || step.invalid;
                if (step.apply)
                {
                    processor.beginParameterChangeGesture (step.index);
                    processor.setParameterNotifyingHost (step.index, step.value);
                    processor.endParameterChangeGesture (step.index);
                    panel.moveKnob (step.index, step.value);

                    // Host automation not yet taken over is older than this value: it must not
                    // move the knob back after the restore.
                    globalData.parameterChanged[static_cast<size_t> (step.index)].clear();
                }
                break;
        }
    }

    if (anyInvalid)
        statePending = false;
}

juce::File PresetStore::getPresetRoot() const
{
    return PresetFile::presetRoot (platform::documentsFolder(), productDesign.makerName, productDesign.productName);
}

void PresetStore::setPresetOverwriteQuestion (std::unique_ptr<PresetOverwriteQuestion> question)
{
    overwriteQuestion = std::move (question);
}

void PresetStore::loadPresetFile (const std::string& path)
{
    const auto pathText = juce::String::fromUTF8 (path.c_str());
    if (! PresetFile::isInsidePresetTree (getPresetRoot(), pathText))
    {
        WriteLog (113, "Preset outside the preset folder : " + pathText, __FILE__, __LINE__, productDesign.productName);
        return;
    }

    // The page saw a regular file a tick ago, but a FIFO, a link to one or a huge file may stand
    // there by now: reading one of them whole would hold the message thread, and the host with it.
    const auto read = PresetFolder::readPresetFile (juce::File (pathText));
    if (! read.content.has_value())
    {
        WriteLog (113, "Preset not read : " + pathText, __FILE__, __LINE__, productDesign.productName);
        tellAboutPreset (read.problem + " Nothing was loaded.");
        return;
    }

    // The bytes as they are: the preset reader decodes them itself.
    const auto document = PresetFile::parseText (*read.content);
    if (document == nullptr)
        return;

    panel.createKnobComponents();
    applyRestoreSteps (readRestoreSteps (*document, productDesign.knobCount, false), false);
}

bool PresetStore::writePresetFile (const juce::File& preset) const
{
    const auto text = PresetFile::makeText (panel.knobValues());
    const auto kind = platform::entryKind (preset);

    // Replaced in one step: the old preset stays whole until the new one is complete, also when
    // the power fails right after a save, and stays as it was when the write fails.
    if (kind != platform::EntryKind::folder && platform::replaceFileContent (preset, text, platform::Durability::powerCut))
    {
        globalData.presetSaved.raise(); // the page lists the folder again
        return true;
    }

    WriteLog (113, "Error on write the file : " + preset.getFullPathName(), __FILE__, __LINE__, productDesign.productName);

    const auto name = "\"" + preset.getFileName() + "\"";
    const auto folder = "\"" + preset.getParentDirectory().getFileName() + "\"";
    if (kind == platform::EntryKind::folder)
    {
        tellAboutPreset ("The preset was not saved: there is already a folder named " + name + " in " + folder + ".");
    }
    else
    {
        tellAboutPreset ("The preset was not saved: " + name + " could not be written into " + folder
                         + ". The folder may be read-only, or its disk full."
                         + (kind == platform::EntryKind::missing ? "" : " The preset saved before under that name stays as it was."));
    }

    return false;
}

void PresetStore::tellAboutPreset (const juce::String& message) const
{
    makeSystemPresetDesktop (&globalData)->tell (message);
}

void PresetStore::savePresetWithOverwriteCheck (std::function<void (int result, const juce::File& preset)> onAnswer)
{
    const auto path = globalData.presetSaveName.get();

    if (! PresetFile::isInsidePresetTree (getPresetRoot(), path))
    {
        WriteLog (113, "Preset outside the preset folder : " + path, __FILE__, __LINE__, productDesign.productName);
        tellAboutPreset ("The preset was not saved: presets are kept only inside the folder \"" + getPresetRoot().getFullPathName() + "\".");
        return;
    }

    // Its last step is the name the user typed, which must be one plain name on this system: on
    // Windows "C:x.fxb" would be a stream of the file "C", "NUL.fxb" the device.
    const juce::File preset (path);
    const auto named = PresetFolder::childNamed (preset.getParentDirectory(), preset.getFileName());
    if (named.file != preset)
    {
        WriteLog (113, "Preset name refused : " + path, __FILE__, __LINE__, productDesign.productName);
        tellAboutPreset ("The preset was not saved. " + named.problem);
        return;
    }

    if (! preset.existsAsFile())
    {
        preset.getParentDirectory().createDirectory();
        writePresetFile (preset);
        return;
    }

    // The file changes, and the page lists it again, only once the user agrees.
    overwriteQuestion->ask (preset, [onAnswer = std::move (onAnswer), preset] (int result)
                            { onAnswer (result, preset); });
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
