#include "PluginProcessor.h"

#include "KnobMap.h"
#include "PresetFile.h"

#include "Globale module/DeviceFinder/DeviceFinder.h"
#include "Globale module/Load&Safe/WriteLog.h"
#include "platform/Folders.h"

#include <BinaryData.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
struct PlaceholderParameter
{
    const char* id;
    const char* name;
    float maximum;
    float defaultValue;
};

// Six parameters whose values are never read: they only fill the managed indexes 0..5, so that
// the framework routes parameter updates for knobs 0..5 through them and for 6..8 through
// setParameter. Hosts never see them; they see the nine legacy parameters instead.
constexpr PlaceholderParameter placeholders[] {
    { "input", "Input", 10.0f, 0.01f },
    { "pre-delay", "Pre-Delay", 16000.0f, 0.0f },
    { "size", "Size", 10.0f, 0.01f },
    { "density", "Density", 10.0f, 0.01f },
    { "decay", "Decay", 10.0f, 0.01f },
    { "mix", "Mix", 10.0f, 0.01f },
};

constexpr int hostParameterCount = 9;
constexpr int lastNamedParameter = 13;
constexpr int lastTextParameter = 12;

/** The constructor and the state calls may come from the host's thread while the framework's own
    message thread runs the timers: hold the message thread off while they touch components. */
std::unique_ptr<juce::MessageManagerLock> lockMessageThreadUnlessOnIt()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread())
        return nullptr;
    return std::make_unique<juce::MessageManagerLock>();
}
}

juce::AudioProcessorValueTreeState::ParameterLayout LumoraRCProcessor::createPlaceholderParameters()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& placeholder : placeholders)
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { placeholder.id, 1 },
                                                                 placeholder.name,
                                                                 juce::NormalisableRange<float> (0.0f, placeholder.maximum),
                                                                 placeholder.defaultValue));
    return layout;
}

LumoraRCProcessor::LumoraRCProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameterTree (*this, nullptr, "state", createPlaceholderParameters())
{
    const auto messageThreadLock = lockMessageThreadUnlessOnIt();

    productDesign = std::make_unique<ProductDesign>();
    globalData = std::make_unique<GlobalData> (productDesign.get());
    safeAndLoad = std::make_unique<SafeAndLoad> (globalData.get(), productDesign.get());
    tcpip = std::make_unique<TCPIP> (safeAndLoad.get(), globalData.get(), productDesign.get());
    pluginCommunication = std::make_unique<PluginCommunication> (globalData.get(), tcpip.get(), safeAndLoad.get(), productDesign.get(), workers);
    broadcast = std::make_unique<Broadcast> (productDesign->productNameCaps, globalData.get());

    safeAndLoad->LoadPellidoGuiSettings();

    // The switch pictures are shared by every instance of the process through the image cache.
    const auto lampUnlit = juce::ImageCache::getFromMemory (BinaryData::lampUnlit_png, BinaryData::lampUnlit_pngSize);
    const auto lampLit = juce::ImageCache::getFromMemory (BinaryData::lampLit_png, BinaryData::lampLit_pngSize);
    const auto leverDown = juce::ImageCache::getFromMemory (BinaryData::leverDown_png, BinaryData::leverDown_pngSize);
    const auto leverUp = juce::ImageCache::getFromMemory (BinaryData::leverUp_png, BinaryData::leverUp_pngSize);
    bypassButton = std::make_unique<MyImageButton> (lampUnlit, lampLit, globalData.get(), MyImageButton::bypassId);
    hz60Button = std::make_unique<MyImageButton> (lampUnlit, lampLit, globalData.get(), MyImageButton::hz60Id);
    hz120Button = std::make_unique<MyImageButton> (lampUnlit, lampLit, globalData.get(), MyImageButton::hz120Id);
    eqCompButton = std::make_unique<MyImageButton> (lampUnlit, lampLit, globalData.get(), MyImageButton::eqCompId);
    deactivateButton = std::make_unique<MyImageButton> (leverDown, leverUp, globalData.get(), MyImageButton::deactivateId);

    overwriteQuestion = std::make_unique<PresetOverwriteBox>();

    startTimer (tickPeriodMs);
    statePending = false;
    tick();
}

LumoraRCProcessor::~LumoraRCProcessor()
{
    stopTimer();

    while (inTick || syncThreadRunning)
        juce::Thread::sleep (10);

    globalData->SetPleaseExit();

    // Every worker of the instance watches the exit flag and its stop token: this ends and joins
    // the search, the device check and the hand-over threads within a few of their poll periods.
    workers.stop();

    broadcast.reset();
    tcpip.reset();
    knobs.clear();
    productDesign.reset();
    globalData.reset();
    safeAndLoad.reset();
    deactivateButton.reset();
    eqCompButton.reset();
    hz60Button.reset();
    hz120Button.reset();
    bypassButton.reset();
}

const juce::String LumoraRCProcessor::getName() const { return "LumoraRC"; }

void LumoraRCProcessor::prepareToPlay (double, int) {}
void LumoraRCProcessor::releaseResources() {}

void LumoraRCProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
void LumoraRCProcessor::processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

double LumoraRCProcessor::getTailLengthSeconds() const { return 0.0; }
bool LumoraRCProcessor::acceptsMidi() const { return false; }
bool LumoraRCProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* LumoraRCProcessor::createEditor()
{
    createKnobComponents();
    return nullptr;
}

bool LumoraRCProcessor::hasEditor() const { return false; }

int LumoraRCProcessor::getNumPrograms() { return 1; }
int LumoraRCProcessor::getCurrentProgram() { return 0; }
void LumoraRCProcessor::setCurrentProgram (int) {}
const juce::String LumoraRCProcessor::getProgramName (int) { return {}; }
void LumoraRCProcessor::changeProgramName (int, const juce::String&) {}

std::vector<float> LumoraRCProcessor::knobValues() const
{
    std::vector<float> values;
    for (const auto& knob : knobs)
        values.push_back (static_cast<float> (knob->getValue()));
    return values;
}

void LumoraRCProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto messageThreadLock = lockMessageThreadUnlessOnIt();

    if (! knobsCreated)
        return;

    HostStateValues values;
    values.knobs = knobValues();
    values.deactivated = globalData->deactivated;
    values.hz60 = globalData->hz60;
    values.hz120 = globalData->hz120;
    values.eqComp = globalData->eqComp;
    values.bypass = globalData->bypass;

    copyXmlToBinary (*makeHostStateDocument (values), destData);
}

void LumoraRCProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto messageThreadLock = lockMessageThreadUnlessOnIt();

    // Whatever the host hands over, the values as they then stand go to the unit.
    statePending = true;

    const auto document = getXmlFromBinary (data, sizeInBytes);
    if (document == nullptr)
        return;

    createKnobComponents();

    // An empty preset that some hosts send on their own is ignored.
    if (globalData->zeroPreset && countZeroKnobs (*document, productDesign->knobCount) >= zeroPresetKnobCount)
    {
        statePending = false;
        return;
    }

    applyRestoreSteps (readRestoreSteps (*document, productDesign->knobCount, true), true);
}

void LumoraRCProcessor::applyRestoreSteps (const std::vector<RestoreStep>& steps, bool fromHost)
{
    const auto switchFor = [this] (int index) -> std::pair<std::atomic<int>*, RequestFlag*>
    {
        switch (index)
        {
            case KnobMap::bypassIndex:
                return { &globalData->bypass, &globalData->bypassChanged };
            case KnobMap::hz60Index:
                return { &globalData->hz60, &globalData->hz60Changed };
            case KnobMap::hz120Index:
                return { &globalData->hz120, &globalData->hz120Changed };
            default:
                return { &globalData->eqComp, &globalData->eqCompChanged };
        }
    };

    const auto buttonFor = [this] (int index)
    {
        switch (index)
        {
            case KnobMap::bypassIndex:
                return bypassButton.get();
            case KnobMap::hz60Index:
                return hz60Button.get();
            case KnobMap::hz120Index:
                return hz120Button.get();
            default:
                return eqCompButton.get();
        }
    };

    bool anyInvalid = false;

    for (const auto& step : steps)
    {
        switch (step.kind)
        {
            case RestoreStep::Kind::deactivate:
                globalData->deactivated = true;
                deactivateButton->SetState (1);
                break;

            case RestoreStep::Kind::switchValue:
            {
                const auto [value, changed] = switchFor (step.index);
                *value = static_cast<int> (step.value);
                changed->raise();

                if (fromHost && editorOpen)
                    buttonFor (step.index)->SetState (static_cast<int> (step.value));
                break;
            }

            case RestoreStep::Kind::knobEmpty:
                statePending = false;
                break;

            case RestoreStep::Kind::knobValue:
                anyInvalid = anyInvalid || step.invalid;
                if (step.apply)
                {
                    beginParameterChangeGesture (step.index);
                    setParameterNotifyingHost (step.index, step.value);
                    endParameterChangeGesture (step.index);
                    knobs[static_cast<size_t> (step.index)]->setValue (step.value, juce::sendNotificationAsync);
                }
                break;
        }
    }

    if (anyInvalid)
        statePending = false;
}

juce::File LumoraRCProcessor::getPresetRoot() const
{
    return PresetFile::presetRoot (platform::documentsFolder(), productDesign->makerName, productDesign->productName);
}

void LumoraRCProcessor::setPresetOverwriteQuestion (std::unique_ptr<PresetOverwriteQuestion> question)
{
    overwriteQuestion = std::move (question);
}

void LumoraRCProcessor::loadPresetFile (const std::string& path)
{
    const auto pathText = juce::String::fromUTF8 (path.c_str());
    if (! PresetFile::isInsidePresetTree (getPresetRoot(), pathText))
    {
        WriteLog (113, "Preset outside the preset folder : " + pathText, __FILE__, __LINE__, productDesign->productName);
        return;
    }

    const juce::File file (pathText);
    juce::MemoryBlock content;
    if (! file.existsAsFile() || ! file.loadFileAsData (content))
        return;

    const auto document = PresetFile::parseText (content.toString().toStdString());
    if (document == nullptr)
        return;

    createKnobComponents();
    applyRestoreSteps (readRestoreSteps (*document, productDesign->knobCount, false), false);
}

bool LumoraRCProcessor::writePresetFile (const juce::File& preset) const
{
    const auto text = PresetFile::makeText (knobValues());

    const auto written = [&]
    {
        if (preset.isDirectory())
            return false;

        juce::TemporaryFile temporary (preset, juce::TemporaryFile::useHiddenFile);
        {
            juce::FileOutputStream stream (temporary.getFile());
            if (! stream.openedOk() || ! stream.write (text.data(), text.size()))
                return false;
            stream.flush();
            if (stream.getStatus().failed())
                return false;
        }

        // A rename: the old preset stays whole until the new one is complete.
        return temporary.getFile().moveFileTo (preset);
    }();

    if (! written)
        WriteLog (113, "Error on write the file : " + preset.getFullPathName(), __FILE__, __LINE__, productDesign->productName);

    return written;
}

void LumoraRCProcessor::savePresetWithOverwriteCheck()
{
    const auto path = globalData->presetSaveName.get();

    if (! PresetFile::isInsidePresetTree (getPresetRoot(), path))
    {
        WriteLog (113, "Preset outside the preset folder : " + path, __FILE__, __LINE__, productDesign->productName);
        return;
    }

    const juce::File preset (path);

    if (! preset.existsAsFile())
    {
        preset.getParentDirectory().createDirectory();
        if (writePresetFile (preset))
            globalData->presetSaved.raise();
        return;
    }

    // The page refreshes its list at once; the file itself changes only when the user agrees.
    globalData->presetSaved.raise();

    juce::WeakReference<LumoraRCProcessor> self (this);
    overwriteQuestion->ask (preset, [self, preset] (int result)
                            { SafeCustomPreset_Callback (result, self, preset); });
}

void LumoraRCProcessor::SafeCustomPreset_Callback (int result, juce::WeakReference<LumoraRCProcessor> processor, const juce::File& preset)
{
    if (result != 1)
        return;

    if (auto* owner = processor.get())
        owner->writePresetFile (preset);
}

int LumoraRCProcessor::getNumParameters() { return hostParameterCount; }

const juce::String LumoraRCProcessor::getParameterName (int index)
{
    if (index < 0 || index > lastNamedParameter)
        return {};
    return juce::String (productDesign->getKnobLabel (index));
}

juce::String LumoraRCProcessor::getParameterName (int index, int maximumStringLength)
{
    // The framework's own answer would be a placeholder's name for indexes 0..5.
    return getParameterName (index).substring (0, maximumStringLength);
}

float LumoraRCProcessor::getParameter (int index)
{
    if (const auto* knob = getKnob (index))
        return static_cast<float> (knob->getValue());
    return 0.0f;
}

const juce::String LumoraRCProcessor::getParameterText (int index)
{
    if (index < 0 || index > lastTextParameter)
        return {};
    return juce::String (index);
}

juce::String LumoraRCProcessor::getParameterText (int index, int maximumStringLength)
{
    return getParameterText (index).substring (0, maximumStringLength);
}

void LumoraRCProcessor::setParameter (int index, float newValue)
{
    if (! knobsCreated || index < 0 || index >= GlobalData::parameterCount)
        return;

    // A negative value is only taken for the last two slots.
    if (newValue < 0.0f && index != 8 && index != 9)
        return;

    const auto slot = static_cast<size_t> (index);
    globalData->parameterValues[slot] = newValue;
    globalData->parameterChanged[slot].raise();
}

const juce::String LumoraRCProcessor::getInputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
const juce::String LumoraRCProcessor::getOutputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
bool LumoraRCProcessor::isInputChannelStereoPair (int) const { return true; }
bool LumoraRCProcessor::isOutputChannelStereoPair (int) const { return true; }

Knob* LumoraRCProcessor::getKnob (int index) const noexcept
{
    if (! knobsCreated || index < 0 || index >= static_cast<int> (knobs.size()))
        return nullptr;
    return knobs[static_cast<size_t> (index)].get();
}

void LumoraRCProcessor::createKnobComponents()
{
    if (! knobsCreated)
    {
        for (int i = 0; i < productDesign->knobCount; ++i)
        {
            auto knob = std::make_unique<Knob> (i);
            knob->setRange (0.0, 1.0, 0.01);
            knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knobs.push_back (std::move (knob));
        }
    }

    knobsCreated = true;
}

void LumoraRCProcessor::timerCallback()
{
    tick();
}

void LumoraRCProcessor::tick()
{
    inTick = true;

    if (globalData->loadPresetRequest.take())
        loadPresetFile (globalData->presetLoadPath.get());

    if (globalData->savePresetRequest.take())
        savePresetWithOverwriteCheck();

    createKnobComponents();

    if (globalData->isMaster && ! finderStarted)
        startDeviceSearch();
    if (globalData->deviceConnected)
        startDeviceChecker();

    inTick = false;
}

void LumoraRCProcessor::startDeviceSearch()
{
    finderStarted = true;
    DeviceFinder::StartSearch (workers, productDesign.get(), tcpip.get(), broadcast.get(), globalData.get());
}

void LumoraRCProcessor::startDeviceChecker()
{
    if (! globalData->isMaster || masterDeviceChecker != nullptr)
        return;

    globalData->deviceCheckerStarted = true;
    masterDeviceChecker = std::make_unique<MasterDeviceChecker> (globalData.get(), tcpip.get(), broadcast.get(), workers);
    masterDeviceChecker->StartCheck();
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LumoraRCProcessor();
}
