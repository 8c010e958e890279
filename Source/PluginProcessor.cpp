#include "PluginProcessor.h"

#include "DeviceUnitLink.h"
#include "KnobMap.h"
#include "KnobRequest.h"
#include "MessageThreadPacing.h"
#include "PresetFile.h"
#include "ZentavoEditor.h"

#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/DeviceFinder/DeviceFinder.h"
#include "Globale module/DeviceFinder/UnitReadLog.h"
#include "Globale module/GlobalData/StopAwareWait.h"
#include "Globale module/Load&Safe/StringConversions.h"
#include "Globale module/Load&Safe/WriteLog.h"
#include "Globale module/MasterDeviceChecker/MasterDeviceChecker.h"
#include "Globale module/PluginCommunication/PluginCommunication.h"
#include "Globale module/PresetPage/PresetDesktop.h"
#include "Globale module/PresetPage/PresetFolder.h"
#include "Globale module/TCPIP/TCP & IP.h"
#include "Globale module/TCPIP/UnitReplies.h"
#include "platform/Files.h"
#include "platform/Folders.h"

#include <BinaryData.h>

#include <cmath>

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

/** A knob value as the knob takes it: 0..1, and 0 for what is no number. */
float clampToUnit (float value) noexcept
{
    if (! std::isfinite (value))
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, value);
}

constexpr int lastNamedParameter = 13;
constexpr int lastTextParameter = 12;

bool isOnMessageThread()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->isThisTheMessageThread();
}

/** The constructor may come from the host's thread while the framework's own message thread runs
    the timers: hold the message thread off while it makes components. */
std::unique_ptr<juce::MessageManagerLock> lockMessageThreadUnlessOnIt()
{
    if (isOnMessageThread())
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
    // Hosts may construct the processor on a thread of their own while the message thread runs
    // the timers: everything below, the first tick included, runs with the message thread held off.
    const auto messageThreadLock = lockMessageThreadUnlessOnIt();

    productDesign = std::make_unique<ProductDesign>();
    globalData = std::make_unique<GlobalData> (productDesign.get());
    safeAndLoad = std::make_unique<SafeAndLoad> (globalData.get(), productDesign.get());
    tcpip = std::make_unique<TCPIP> (safeAndLoad.get(), globalData.get(), productDesign.get());

    // Registers the instance: the first of the process becomes the master, every further one a
    // slave that gets its unit from the master. The settings folder depends on the outcome.
    pluginCommunication = std::make_unique<PluginCommunication> (globalData.get(), tcpip.get(), safeAndLoad.get(), productDesign.get(), workers);
    broadcast = std::make_unique<Broadcast> (productDesign->productNameCaps, globalData.get());
    unitLink = std::make_unique<DeviceUnitLink> (*tcpip, *broadcast);
    requestSender = std::make_unique<UnitRequestSender> (workers, *unitLink);

    safeAndLoad->LoadPellidoGuiSettings();

    // The switch pictures are decoded when first drawn, once for every instance of the process.
    const MyImageButton::EmbeddedPicture lampUnlit { BinaryData::lampUnlit_png, BinaryData::lampUnlit_pngSize };
    const MyImageButton::EmbeddedPicture lampLit { BinaryData::lampLit_png, BinaryData::lampLit_pngSize };
    const MyImageButton::EmbeddedPicture leverDown { BinaryData::leverDown_png, BinaryData::leverDown_pngSize };
    const MyImageButton::EmbeddedPicture leverUp { BinaryData::leverUp_png, BinaryData::leverUp_pngSize };
    bypassButton = std::make_unique<MyImageButton> (lampUnlit, lampLit, globalData.get(), MyImageButton::bypassId);
    hz60Button = std::make_unique<MyImageButton> (lampUnlit, lampLit, globalData.get(), MyImageButton::hz60Id);
    hz120Button = std::make_unique<MyImageButton> (lampUnlit, lampLit, globalData.get(), MyImageButton::hz120Id);
    eqCompButton = std::make_unique<MyImageButton> (lampUnlit, lampLit, globalData.get(), MyImageButton::eqCompId);
    deactivateButton = std::make_unique<MyImageButton> (leverDown, leverUp, globalData.get(), MyImageButton::deactivateId);

    overwriteQuestion = std::make_unique<PresetOverwriteBox>();

    // Hosts scan a plug-in by making an instance and dropping it at once: the knob components
    // (whose first one makes the framework's desktop) and the device search wait for the first
    // tick, one period from now. Until then the host's parameters and state are kept as values.
    statePending = false;
    tickBeat = std::make_unique<SharedClock::Beat> (std::chrono::milliseconds (tickPeriodMs), [this]
                                                    { timerCallback(); });
}

LumoraRCProcessor::~LumoraRCProcessor()
{
    // Some hosts release the processor on a thread of their own while the message thread runs the
    // timers: all of the release holds it off, up to the last member (the lock is the first one
    // declared). The workers never need the message thread, so waiting for them here cannot deadlock.
    releaseLock = lockMessageThreadUnlessOnIt();

    tickBeat.reset();
    jassert (! inTick);

    // Every thread of the instance (search, discovery, device check, receive, sender, hand-over)
    // runs on the workers: stopping them is the whole wait, bounded by their poll periods.
    globalData->SetPleaseExit();
    workers.stop();

    // Its timer must not start another check while the rest goes.
    masterDeviceChecker.reset();

    knobs.clear();

    // Released while the message thread is held off, in reverse order of creation.
    overwriteQuestion.reset();
    deactivateButton.reset();
    eqCompButton.reset();
    hz60Button.reset();
    hz120Button.reset();
    bypassButton.reset();
    unitLink.reset();
    broadcast.reset();
    pluginCommunication.reset();
    tcpip.reset();
    safeAndLoad.reset();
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
    // A window opened before the first timer tick finds what that tick makes and starts (the
    // knobs, the search): it must not take "no search yet" for a search that found nothing.
    if (! firstTickDone)
        tick();
    createKnobComponents();
    applyPanelChanges();

    std::vector<Knob*> knobPointers;
    for (const auto& knob : knobs)
        knobPointers.push_back (knob.get());

    const ZentavoEditor::Switches switches { bypassButton.get(), hz60Button.get(), hz120Button.get(), eqCompButton.get(), deactivateButton.get() };
    return new ZentavoEditor (*this, globalData.get(), productDesign.get(), broadcast.get(), std::move (knobPointers), tcpip.get(), safeAndLoad.get(), switches, workers);
}

bool LumoraRCProcessor::hasEditor() const { return true; }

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
    // Hosts ask from any thread, some while holding a lock that their message thread needs: the
    // state is what the host reads of the parameters, taken without waiting for the message thread.
    HostStateValues values;
    for (int i = 0; i < productDesign->knobCount; ++i)
        values.knobs.push_back (getParameter (i));
    values.deactivated = globalData->deactivated;
    values.hz60 = globalData->hz60;
    values.hz120 = globalData->hz120;
    values.eqComp = globalData->eqComp;
    values.bypass = globalData->bypass;

    copyXmlToBinary (*makeHostStateDocument (values), destData);
}

void LumoraRCProcessor::setStateInformation (const void* data, int sizeInBytes)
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
    if (globalData->zeroPreset && countZeroKnobs (*document, productDesign->knobCount) >= zeroPresetKnobCount)
    {
        statePending = false;
        return;
    }

    applyRestoreSteps (readRestoreSteps (*document, productDesign->knobCount, true), true);
}

void LumoraRCProcessor::applyRestoreSteps (const std::vector<RestoreStep>& steps, bool fromHost)
{
    bool anyInvalid = false;

    for (const auto& step : steps)
    {
        switch (step.kind)
        {
            case RestoreStep::Kind::deactivate:
                globalData->deactivated = true;
                showSwitch (*deactivateButton, 1);
                break;

            case RestoreStep::Kind::switchValue:
            {
                const auto state = switchStateOf (step.index);
                state.value = static_cast<int> (step.value);
                state.changed.raise();

                if (auto* button = switchButton (step.index); button != nullptr && fromHost && editorOpen)
                    showSwitch (*button, static_cast<int> (step.value));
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
                    moveKnob (step.index, step.value);

                    // Host automation not yet taken over is older than this value: it must not
                    // move the knob back after the restore.
                    globalData->parameterChanged[static_cast<size_t> (step.index)].clear();
                }
                break;
        }
    }

    if (anyInvalid)
        statePending = false;
}

void LumoraRCProcessor::moveKnob (int index, float value)
{
    if (! knobsCreated)
    {
        const std::scoped_lock lock (panelMutex);
        if (! knobsCreated)
        {
            // The knob takes it when it is made; the host reads it back meanwhile.
            knobStartValues[static_cast<size_t> (index)] = value;
            return;
        }
    }

    auto& knob = *knobs[static_cast<size_t> (index)];
    if (isOnMessageThread())
    {
        knob.setValue (value, juce::sendNotificationAsync);
        shownUnitValues[static_cast<size_t> (index)].reset(); // goes as the unit's nearest step
        return;
    }

    // The slider belongs to the message thread: the host reads the value at once, the slider
    // takes it on the message thread's next pass.
    knob.setValueForHost (value);

    const std::scoped_lock lock (panelMutex);
    panelChanges.knobs[static_cast<size_t> (index)] = value;
    panelChangesPending = true;
}

void LumoraRCProcessor::showSwitch (MyImageButton& button, int state)
{
    if (isOnMessageThread())
    {
        button.SetState (state);
        return;
    }

    const std::scoped_lock lock (panelMutex);
    panelChanges.switches[&button] = state;
    panelChangesPending = true;
}

void LumoraRCProcessor::applyPanelChanges()
{
    if (! panelChangesPending.exchange (false))
        return;

    PanelChanges changes;
    {
        const std::scoped_lock lock (panelMutex);
        changes = std::exchange (panelChanges, {});
    }

    for (size_t i = 0; i < changes.knobs.size() && i < knobs.size(); ++i)
    {
        if (changes.knobs[i].has_value())
        {
            knobs[i]->setValue (*changes.knobs[i], juce::sendNotificationAsync);
            shownUnitValues[i].reset();
        }
    }

    for (const auto& [button, state] : changes.switches)
        button->SetState (state);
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

    // The page saw a regular file a tick ago, but a FIFO, a link to one or a huge file may stand
    // there by now: reading one of them whole would hold the message thread, and the host with it.
    const auto read = PresetFolder::readPresetFile (juce::File (pathText));
    if (! read.content.has_value())
    {
        WriteLog (113, "Preset not read : " + pathText, __FILE__, __LINE__, productDesign->productName);
        tellAboutPreset (read.problem + " Nothing was loaded.");
        return;
    }

    // The bytes as they are: the preset reader decodes them itself.
    const auto document = PresetFile::parseText (*read.content);
    if (document == nullptr)
        return;

    createKnobComponents();
    applyRestoreSteps (readRestoreSteps (*document, productDesign->knobCount, false), false);
}

bool LumoraRCProcessor::writePresetFile (const juce::File& preset) const
{
    const auto text = PresetFile::makeText (knobValues());

    // Replaced in one step: the old preset stays whole until the new one is complete, also when
    // the power fails right after a save.
    const bool written = ! preset.isDirectory() && platform::replaceFileContent (preset, text, platform::Durability::powerCut);

    if (! written)
        WriteLog (113, "Error on write the file : " + preset.getFullPathName(), __FILE__, __LINE__, productDesign->productName);

    return written;
}

void LumoraRCProcessor::tellAboutPreset (const juce::String& message) const
{
    makeSystemPresetDesktop (globalData.get())->tell (message);
}

void LumoraRCProcessor::savePresetWithOverwriteCheck()
{
    const auto path = globalData->presetSaveName.get();

    if (! PresetFile::isInsidePresetTree (getPresetRoot(), path))
    {
        WriteLog (113, "Preset outside the preset folder : " + path, __FILE__, __LINE__, productDesign->productName);
        tellAboutPreset ("The preset was not saved: presets are kept only inside the folder \"" + getPresetRoot().getFullPathName() + "\".");
        return;
    }

    // Its last step is the name the user typed, which must be one plain name on this system: on
    // Windows "C:x.fxb" would be a stream of the file "C", "NUL.fxb" the device.
    const juce::File preset (path);
    const auto named = PresetFolder::childNamed (preset.getParentDirectory(), preset.getFileName());
    if (named.file != preset)
    {
        WriteLog (113, "Preset name refused : " + path, __FILE__, __LINE__, productDesign->productName);
        tellAboutPreset ("The preset was not saved. " + named.problem);
        return;
    }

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
    if (index < 0 || index >= productDesign->knobCount || index >= KnobMap::knobCount)
        return 0.0f;

    // A value the host just set answers until a tick has moved the knob to it: hosts read a
    // parameter back right after setting it, to show and record it.
    const auto slot = static_cast<size_t> (index);
    if (globalData->parameterChanged[slot].isRaised())
        return clampToUnit (globalData->parameterValues[slot]);

    // Hosts also ask from their own threads, while the message thread moves the knobs.
    if (auto* knob = existingKnob (index))
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
            return knob->getValueForHost();

        applyPanelChanges();
        knob->refreshValueForHost();
        return static_cast<float> (knob->getValue());
    }

    return clampToUnit (knobStartValues[slot]);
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
    // Taken before the knob components exist as well: the first tick moves them to it.
    if (index < 0 || index >= GlobalData::parameterCount)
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

Knob* LumoraRCProcessor::existingKnob (int index) const noexcept
{
    if (! knobsCreated || index < 0 || index >= static_cast<int> (knobs.size()))
        return nullptr;
    return knobs[static_cast<size_t> (index)].get();
}

Knob* LumoraRCProcessor::getKnob (int index)
{
    if (isOnMessageThread())
        createKnobComponents();
    return existingKnob (index);
}

void LumoraRCProcessor::createKnobComponents()
{
    // Components belong to the message thread (or a caller that holds it off).
    if (knobsCreated)
        return;

    std::vector<std::unique_ptr<Knob>> made;
    for (int i = 0; i < productDesign->knobCount; ++i)
    {
        auto knob = std::make_unique<Knob> (i);
        knob->setRange (0.0, 1.0, 0.01);
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        made.push_back (std::move (knob));
    }

    // A host thread may be restoring a state meanwhile: its values go to the new knobs, or after
    // them through the panel changes.
    const std::scoped_lock lock (panelMutex);
    for (size_t i = 0; i < made.size() && i < knobStartValues.size(); ++i)
        made[i]->setValueQuietly (knobStartValues[i]);

    knobs = std::move (made);
    knobsCreated = true;
}

void LumoraRCProcessor::timerCallback()
{
    relaxFrameworkMessageThread();
    tick();
}

void LumoraRCProcessor::tick()
{
    inTick = true;
    firstTickDone = true;
    workers.reapFinished();

    // The first tick makes the knob components; everything below may use them.
    createKnobComponents();

    // A state the host restored from another thread reaches the knobs and switches first.
    applyPanelChanges();

    for (auto& knob : knobs)
        knob->refreshValueForHost();

    // Deactivate was switched off: the unit gets the knobs again, and nothing else this tick.
    if (globalData->sendAllKnobsRequest.take())
    {
        resendKnobValues();
        inTick = false;
        return;
    }

    if (globalData->loadPresetRequest.take())
        loadPresetFile (globalData->presetLoadPath.get());

    if (globalData->savePresetRequest.take())
        savePresetWithOverwriteCheck();

    refreshDeviceInfo();

    // Rows from before a lost connection may describe another unit by the time it is back.
    const bool connected = globalData->deviceConnected;
    if (connected && ! wasConnected)
        unitRows.invalidate();
    wasConnected = connected;

    // While the serial number and port of a newly chosen unit are read, nothing is exchanged.
    if (connected && ! unitInfoJob.isRunning() && ! unitInfoJob.hasResult())
        exchangeWithUnit();

    if (! deviceReady)
    {
        if (! globalData->deviceConnected && globalData->isMaster && ! finderStarted)
            startDeviceSearch();

        createKnobComponents();
    }

    inTick = false;
}

void LumoraRCProcessor::exchangeWithUnit()
{
    // A restored host state goes to the unit before anything comes back from it.
    if (statePending && ! globalData->deactivated)
    {
        const auto rows = awaitDeviceRows (true);
        if (rows != RowsWait::waiting)
        {
            if (rows == RowsWait::arrived)
            {
                copyKnobValues();
                uploadAllKnobs();
            }
            startDeviceChecker();
        }
    }

    if (deviceReady)
    {
        if (! syncThreadRunning && knobsCreated && ! statePending && devicePortKnown())
        {
            const auto rows = awaitDeviceRows (false);
            if (rows != RowsWait::waiting)
            {
                syncThreadRunning = true;
                copyKnobValues();
                if (rows == RowsWait::arrived)
                    syncKnobsWithDevice();
                startReceiveThread();
            }
        }
    }
    else if (globalData->deactivated)
    {
        if (globalData->isMaster && ! globalData->deviceCheckerStarted)
        {
            startDeviceChecker();
            deviceReady = true;
        }
    }
    else
    {
        if (! statePending && devicePortKnown() && awaitDeviceRows (true) == RowsWait::arrived)
            pullDeviceState();

        startDeviceChecker();
    }

    // A slave that took the master role over while connected keeps the unit list current too.
    if (deviceReady)
        startDeviceChecker();
}

bool LumoraRCProcessor::devicePortKnown()
{
    if (globalData->devicePort != 0)
        return true;

    // A read that found no port still ends the wait: the step goes on with port 0, as it would
    // have after reading it at once, and a later pass reads again.
    if (const auto port = portJob.take())
    {
        globalData->devicePort = *port;
        return true;
    }

    if (! portJob.start (workers, [this] (std::stop_token)
                         { return GetDevicePort(); }))
        return true;

    return false;
}

LumoraRCProcessor::RowsWait LumoraRCProcessor::awaitDeviceRows (bool receiveFirst)
{
    if (auto wait = rowsJob.take())
    {
        if (wait->outcome == RowsWait::failed)
            return RowsWait::failed;

        // An upload or a change of unit came after these rows: wait for newer ones.
        if (unitRows.isCurrent (wait->ticket))
            return RowsWait::arrived;
    }
    else if (rowsJob.isRunning())
        return RowsWait::waiting;

    if (! receiveFirst && unitRows.areCurrent())
        return RowsWait::arrived;

    if (! rowsJob.start (workers, [this, receiveFirst] (std::stop_token stop)
                         { return waitForDeviceRows (receiveFirst, stop); }))
        return RowsWait::failed;

    return RowsWait::waiting;
}

LumoraRCProcessor::RowsWaitResult LumoraRCProcessor::waitForDeviceRows (bool receiveFirst, std::stop_token stop)
{
    if (receiveFirst)
        receiveDeviceState (stop);

    for (int attempt = 0; attempt < rowWaitAttempts; ++attempt)
    {
        if (unitRows.areCurrent())
            return { RowsWait::arrived, unitRows.ticket() };

        receiveDeviceState (stop);
        if (! sleepUnlessStopped (stop, globalData->pleaseExit, std::chrono::milliseconds (rowWaitSleepMs)))
            return { RowsWait::failed, 0 };
    }

    // The datagrams did not come: ask the unit once for its page, whatever it then holds. The page
    // goes behind every request queued before it, so it shows the unit after them.
    const auto ticket = std::make_shared<std::atomic<UnitRows::Ticket>> (0);
    const auto reply = requestSender->request ("/info", true, stop, [this, ticket]
                                               { *ticket = unitRows.ticket(); });
    if (! reply.has_value() || reply->empty())
        return { RowsWait::failed, 0 };

    parseDeviceState (*reply, *ticket);
    return { RowsWait::arrived, *ticket };
}

void LumoraRCProcessor::refreshDeviceInfo()
{
    if (auto info = unitInfoJob.take())
    {
        // A failed read keeps the serial number known so far rather than storing "Error".
        if (info->serial != "Error")
            globalData->SetSerial (info->serial);
        globalData->devicePort = info->port;
    }

    // A second change of unit waits until the first one's answers are in.
    if (unitInfoJob.isRunning() || ! globalData->refreshDeviceInfoRequest.take())
        return;

    unitLink->setAddress (globalData->deviceIp.get());

    // Nothing that came from or was on its way to the previous unit counts any more.
    unitRows.invalidate();
    rowsJob.abandon();
    portJob.abandon();
    deviceReady = false;

    unitInfoJob.start (workers, [this] (std::stop_token)
                       { return UnitInfo { GetSerialFromDevice(), GetDevicePort() }; });
}

void LumoraRCProcessor::startDeviceSearch()
{
    // Only a search that really started counts: otherwise a later tick tries again.
    finderStarted = DeviceFinder::StartSearch (workers, productDesign.get(), tcpip.get(), broadcast.get(), globalData.get());
}

void LumoraRCProcessor::startDeviceChecker()
{
    if (! globalData->isMaster || globalData->deviceCheckerStarted || masterDeviceChecker != nullptr)
        return;

    globalData->deviceCheckerStarted = true;
    masterDeviceChecker = std::make_unique<MasterDeviceChecker> (globalData.get(), tcpip.get(), broadcast.get(), workers);
    masterDeviceChecker->StartCheck();
}

void LumoraRCProcessor::startReceiveThread()
{
    const auto started = workers.startReusing ([this] (std::stop_token stop)
                                               {
                                            receiveDeviceState (stop);
                                            syncThreadRunning = false; });

    // Without a thread nobody else would clear the flag, and the synchronisation would stop.
    if (! started)
        syncThreadRunning = false;
}

void LumoraRCProcessor::setUnitLink (std::unique_ptr<UnitLink> link)
{
    // Only while no receive or sender thread can be using the old link.
    jassert (link != nullptr && ! syncThreadRunning && ! requestSender->isBusy());
    unitLink = std::move (link);
    requestSender->setLink (*unitLink);
}

std::optional<std::string> LumoraRCProcessor::requestPage (const std::string& page, bool wholeReplyInOneRecv)
{
    // Behind every request queued before it; the sender answers every request, also on shutdown.
    return requestSender->request (page, wholeReplyInOneRecv, {});
}

// Unit state ---------------------------------------------------------------------------------

void LumoraRCProcessor::parseDeviceState (std::string_view message)
{
    parseDeviceState (message, unitRows.ticket());
}

void LumoraRCProcessor::parseDeviceState (std::string_view message, UnitRows::Ticket ticket)
{
    const auto state = parseStateMessage (message);
    unitRows.store (state.rows, ticket);

    const std::scoped_lock lock (needleMutex);
    globalData->needleValue = needleSmoother.next (meterAngleTable[state.meter]);
}

LumoraRCProcessor::DeviceRows LumoraRCProcessor::getDeviceRows() const
{
    return unitRows.get();
}

bool LumoraRCProcessor::isWaitingForUnit() const
{
    return rowsJob.isRunning() || portJob.isRunning() || unitInfoJob.isRunning();
}

bool LumoraRCProcessor::hasUnitAnswersToTake() const
{
    return rowsJob.hasResult() || portJob.hasResult() || unitInfoJob.hasResult();
}

void LumoraRCProcessor::receiveDeviceState (std::stop_token stop)
{
    bool testDue = false;
    {
        // The receives of a wait for the rows and of the receive thread take turns instead of
        // failing to bind the same port and counting that as a missing datagram.
        const std::scoped_lock lock (receiveMutex);
        const auto ticket = unitRows.ticket(); // a datagram on its way before an upload does not count
        const auto text = unitLink->receiveState (stop);

        if (stop.stop_requested() || globalData->pleaseExit)
            return;

        if (! text.empty())
            parseDeviceState (text, ticket);
        else if (++emptyReceiveCount > missingReceivesBeforeTest)
        {
            emptyReceiveCount = 0;
            testDue = true;
        }
    }

    if (testDue && ! unitLink->isReachable (stop) && ! stop.stop_requested() && ! globalData->pleaseExit)
        reportConnectionLost();
}

void LumoraRCProcessor::reportConnectionLost()
{
    // Never the editor itself: it may be gone. The page goes into GlobalData, the editor follows.
    if (editorOpen && globalData->guiState == GuiPage::main)
    {
        globalData->guiState = GuiPage::notFound;
        globalData->pageChangeRequest.raise();
    }

    globalData->repaintRequest.raise();
    globalData->deviceConnected = false;
}

// Knob synchronisation -----------------------------------------------------------------------

void LumoraRCProcessor::copyKnobValues()
{
    for (size_t i = 0; i < knobs.size() && i < currentValues.size(); ++i)
        currentValues[i] = static_cast<float> (knobs[i]->getValue());
}

void LumoraRCProcessor::recomputeKnobScale (const DeviceRows& rows)
{
    for (size_t c = 0; c < rows.size(); ++c)
    {
        const auto maximum = rows[c][StateMessage::maximum];
        const auto minimum = rows[c][StateMessage::minimum];
        knobScale[c] = isUsableRange (maximum, minimum) ? 1.0f / (maximum - minimum) : 0.0f;
    }
}

std::optional<float> LumoraRCProcessor::unitValueToSend (int index, const StateMessage::Row& row) const
{
    const auto slot = static_cast<size_t> (index);

    // A knob still where the unit or the host put it carries that value back unchanged.
    if (const auto& shown = shownUnitValues[slot]; shown.has_value() && shown->knobValue == currentValues[slot])
        return shown->unitValue;

    return nearestUnitValue (row, currentValues[slot]);
}

void LumoraRCProcessor::showUnitValue (int index, float unitValue)
{
    const auto slot = static_cast<size_t> (index);
    shownUnitValues[slot] = ShownUnitValue { static_cast<float> (knobs[slot]->getValue()), unitValue };
}

std::string LumoraRCProcessor::buildQueuedRequest (const std::vector<int>& queue, const DeviceRows& rows)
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
    }

    return buildKnobRequest (pairs);
}

std::array<LumoraRCProcessor::SwitchState, 4> LumoraRCProcessor::switchStates() const
{
    return { { { KnobMap::bypassIndex, globalData->bypass, globalData->bypassChanged },
               { KnobMap::hz60Index, globalData->hz60, globalData->hz60Changed },
               { KnobMap::hz120Index, globalData->hz120, globalData->hz120Changed },
               { KnobMap::eqCompIndex, globalData->eqComp, globalData->eqCompChanged } } };
}

LumoraRCProcessor::SwitchState LumoraRCProcessor::switchStateOf (int index) const
{
    const auto states = switchStates();
    for (const auto& state : states)
        if (state.index == index)
            return state;

    jassertfalse; // the four switches only
    return states.back();
}

MyImageButton* LumoraRCProcessor::switchButton (int index) const
{
    switch (index)
    {
        case KnobMap::bypassIndex:
            return bypassButton.get();
        case KnobMap::hz60Index:
            return hz60Button.get();
        case KnobMap::hz120Index:
            return hz120Button.get();
        case KnobMap::eqCompIndex:
            return eqCompButton.get();
        default:
            return nullptr;
    }
}

int LumoraRCProcessor::syncKnobsWithDevice()
{
    const auto rows = getDeviceRows();
    recomputeKnobScale (rows);

    std::vector<int> queue;

    for (int k = 0; k < KnobMap::knobCount && k < static_cast<int> (knobs.size()); ++k)
    {
        const auto slot = static_cast<size_t> (k);
        const auto& row = rows[static_cast<size_t> (KnobMap::controlOf[slot])];

        if (row[StateMessage::changed] != 0.0f)
        {
            // Turned on the unit: the unit's value wins, and the host hears of it.
            globalData->knobIndicators[slot] = true;
            sendPending[slot] = false;

            if (const auto value = pluginValueOf (row))
            {
                setParameterNotifyingHost (k, *value);
                knobs[slot]->setValue (*value, juce::sendNotificationSync);
                showUnitValue (k, row[StateMessage::value]);
            }
            continue;
        }

        globalData->knobIndicators[slot] = false;

        if (sendPending[slot] || currentValues[slot] != lastSentValues[slot])
        {
            sendPending[slot] = true;
            queue.push_back (k);
        }
        else if (! editorOpen && globalData->parameterChanged[slot].take())
        {
            // Host automation while no editor shows the knob: move it quietly and send the unit's
            // step nearest the host's value. The knob's own position, on its grid, counts as sent:
            // sent again, it would step the unit back and forth along a host's ramp.
            const auto value = clampToUnit (globalData->parameterValues[slot]);
            knobs[slot]->setValueQuietly (value);
            currentValues[slot] = static_cast<float> (knobs[slot]->getValue());
            lastSentValues[slot] = currentValues[slot];
            shownUnitValues[slot].reset();
            if (const auto unitValue = nearestUnitValue (row, value))
                showUnitValue (k, *unitValue);
            sendPending[slot] = true;
            queue.push_back (k);
        }
    }

    for (const auto& s : switchStates())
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
            if (auto* button = switchButton (s.index))
                button->SetState (FloatToIntTruncated (rows[control][StateMessage::value]));
            previousRows[control][StateMessage::value] = rows[control][StateMessage::value];
        }
    }

    const auto now = juce::Time::currentTimeMillis();
    const auto last = globalData->lastKnobRequestTime.load();
    const bool paced = now - last > requestPacingMs || now < last;

    // Changes made while a request is still on its way wait and go together with the latest values.
    if (! queue.empty() && (paced || statePending) && ! requestSender->isBusy())
    {
        const auto request = buildQueuedRequest (queue, rows);
        if (! request.empty())
        {
            knobRequest = request;
            statePending = false;
            requestSender->send (request, true);
            globalData->lastKnobRequestTime = now;
        }
    }

    if (globalData->brightnessChanged.take())
        requestSender->send (buildBrightnessRequest (globalData->brightness), true);

    const auto& brightnessRow = rows[KnobMap::brightnessRow];
    globalData->brightness = brightnessRow[StateMessage::value];
    globalData->brightnessMax = brightnessRow[StateMessage::maximum];
    globalData->brightnessMin = brightnessRow[StateMessage::minimum];

    return 1;
}

void LumoraRCProcessor::uploadAllKnobs()
{
    std::vector<int> queue;
    for (int k = 0; k < KnobMap::knobCount && k < static_cast<int> (knobs.size()); ++k)
        queue.push_back (k);

    currentValues[KnobMap::bypassIndex] = static_cast<float> (globalData->bypass.load());
    currentValues[KnobMap::hz60Index] = static_cast<float> (globalData->hz60.load());
    currentValues[KnobMap::hz120Index] = static_cast<float> (globalData->hz120.load());
    currentValues[KnobMap::eqCompIndex] = static_cast<float> (globalData->eqComp.load());
    for (int index : { KnobMap::bypassIndex, KnobMap::hz60Index, KnobMap::hz120Index, KnobMap::eqCompIndex })
        queue.push_back (index);

    const auto rows = getDeviceRows();
    recomputeKnobScale (rows);

    knobRequest = buildQueuedRequest (queue, rows);
    statePending = false;

    // Behind a request still on its way, never before it: the restored values must arrive last.
    // Until the unit has answered, no rows it sends count: they may show it before the upload.
    if (! knobRequest.empty())
    {
        unitRows.beginUpload();
        requestSender->send (knobRequest, true, [this] (const UnitRequestSender::Reply&)
                             { unitRows.endUpload(); });
    }
}

void LumoraRCProcessor::pullDeviceState()
{
    const auto rows = getDeviceRows();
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
            globalData->parameterValues[slot] = *value;
            globalData->parameterChanged[slot].raise();

            // The host shows the unit's values from the first contact on, not from their next change.
            setParameterNotifyingHost (k, *value);
            showUnitValue (k, rows[control][StateMessage::value]);
        }
        previousRows[control][StateMessage::value] = rows[control][StateMessage::value];
    }

    currentValues = {};
    lastSentValues = {};
    knobScale = {};
    sendPending = {};

    for (const auto& s : switchStates())
    {
        // Bypass is taken over only when the unit's differs; the others always.
        const auto unitValue = rows[static_cast<size_t> (KnobMap::controlOf[static_cast<size_t> (s.index)])][StateMessage::value];
        if (s.index == KnobMap::bypassIndex && unitValue == static_cast<float> (s.value.load()))
            continue;

        const int state = unitValue == 1.0f ? 1 : 0;
        if (auto* button = switchButton (s.index))
            button->SetState (state);
        s.value = state;
        s.changed.raise();
    }

    deviceReady = true;
}

void LumoraRCProcessor::resendKnobValues()
{
    std::array<float, 6> values {};
    for (size_t i = 0; i < values.size() && i < knobs.size(); ++i)
        values[i] = static_cast<float> (knobs[i]->getValue());

    requestSender->send (buildResendRequest (values), true);
}

void LumoraRCProcessor::logUnusableReply (UnitReadLog::Read read, const std::optional<std::string>& reply, int line)
{
    // The texts of the device search for the same failures, closed by the reachability test.
    const auto connection = unitLink->isReachable ({}) ? 1 : 0;
    for (const auto& text : UnitReadLog::failureLines (read, ! reply.has_value(), reply.value_or (std::string()), connection))
        WriteLog (101, text, __FILE__, line, productDesign->productName);
}

int LumoraRCProcessor::GetDevicePort()
{
    const auto reply = requestPage ("/info", false);

    // A failed request gives no port: never one read from an older reply of another request.
    if (! UnitReadLog::isUsable (UnitReadLog::Read::port, ! reply.has_value(), reply.value_or (std::string())))
    {
        logUnusableReply (UnitReadLog::Read::port, reply, __LINE__);
        return 0;
    }

    const auto port = UnitReplies::readInfoPort (*reply);
    if (! port.keyFound)
        WriteLog (99999, "ACHTUNG PORT NICHT GEFUNDEN", __FILE__, __LINE__, "Pellido");

    return port.port;
}

std::string LumoraRCProcessor::GetSerialFromDevice()
{
    const auto reply = requestPage ("/dinfo", true);

    if (! UnitReadLog::isUsable (UnitReadLog::Read::serial, ! reply.has_value(), reply.value_or (std::string())))
    {
        logUnusableReply (UnitReadLog::Read::serial, reply, __LINE__);
        return "Error";
    }

    const auto serial = UnitReplies::readSerialNumber (*reply);
    return serial.has_value() ? std::string (*serial) : std::string ("Error");
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LumoraRCProcessor();
}
