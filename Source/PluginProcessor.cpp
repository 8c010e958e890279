#include "PluginProcessor.h"

#include "Source/editor/ZentavoEditor.h"
#include "Source/processor/MessageThreadHold.h"
#include "Source/processor/MessageThreadPacing.h"

#include <utility>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

LumoraRCProcessor::LumoraRCProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , messageThreadHold (lockMessageThreadUnlessOnIt())
    , globalData (*services.getGlobalData())
    , connection (services.getWorkers(), *services.getTcpip(), *services.getBroadcast())
    , panel (globalData, *services.getProductDesign())
    , hostParameters (globalData, *services.getProductDesign(), panel)
    , receiver (globalData, connection, editorOpen)
    , unitInfo (globalData, *services.getProductDesign(), services.getWorkers(), connection)
    , knobSync (*this, globalData, panel, connection, receiver, statePending, editorOpen)
    , exchange (services, connection, panel, receiver, unitInfo, knobSync, statePending)
    , presets (*this, globalData, *services.getProductDesign(), panel, hostParameters, statePending, editorOpen)
    // Hosts scan a plug-in by making an instance and dropping it at once: the knob components
    // (whose first one makes the framework's desktop) and the device search wait for the first
    // tick, one period from now. Until then the host's parameters and state are kept as values.
    , tickBeat (std::make_unique<SharedClock::Beat> (std::chrono::milliseconds (tickPeriodMs), [this]
                                                     { timerCallback(); }))
{
    HostParameters::addPlaceholderParameters (*this);
    messageThreadHold.reset();
}

LumoraRCProcessor::~LumoraRCProcessor()
{
    // Some hosts release the processor on a thread of their own while the message thread runs the
    // timers: all of the release holds it off, up to the last member. The members then go in
    // reverse order: the tick's beat first, then every job of the instance ends (the workers never
    // need the message thread, so waiting for them here cannot deadlock), then what they used.
    messageThreadHold = lockMessageThreadUnlessOnIt();
    jassert (! inTick);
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
    panel.applyPanelChanges();

    std::vector<Knob*> knobPointers;
    for (const auto& knob : panel.getKnobs())
        knobPointers.push_back (knob.get());

    const ZentavoEditor::Switches switches { getBypassButton(), getHz60Button(), getHz120Button(), getEqCompButton(), getDeactivateButton() };
    return new ZentavoEditor (*this, &globalData, getProductDesign(), getBroadcast(), std::move (knobPointers), getTcpip(), getSafeAndLoad(), switches, services.getWorkers());
}

bool LumoraRCProcessor::hasEditor() const { return true; }

int LumoraRCProcessor::getNumPrograms() { return 1; }
int LumoraRCProcessor::getCurrentProgram() { return 0; }
void LumoraRCProcessor::setCurrentProgram (int) {}
const juce::String LumoraRCProcessor::getProgramName (int) { return {}; }
void LumoraRCProcessor::changeProgramName (int, const juce::String&) {}

void LumoraRCProcessor::getStateInformation (juce::MemoryBlock& destData) { presets.getStateInformation (destData); }
void LumoraRCProcessor::setStateInformation (const void* data, int sizeInBytes) { presets.setStateInformation (data, sizeInBytes); }

int LumoraRCProcessor::getNumParameters() { return HostParameters::count; }
const juce::String LumoraRCProcessor::getParameterName (int index) { return hostParameters.name (index); }
float LumoraRCProcessor::getParameter (int index) { return hostParameters.value (index); }
const juce::String LumoraRCProcessor::getParameterText (int index) { return hostParameters.text (index); }
void LumoraRCProcessor::setParameter (int index, float newValue) { hostParameters.set (index, newValue); }

juce::String LumoraRCProcessor::getParameterName (int index, int maximumStringLength)
{
    // The framework's own answer would be a placeholder's name for indexes 0..5.
    return getParameterName (index).substring (0, maximumStringLength);
}

juce::String LumoraRCProcessor::getParameterText (int index, int maximumStringLength)
{
    return getParameterText (index).substring (0, maximumStringLength);
}

const juce::String LumoraRCProcessor::getInputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
const juce::String LumoraRCProcessor::getOutputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
bool LumoraRCProcessor::isInputChannelStereoPair (int) const { return true; }
bool LumoraRCProcessor::isOutputChannelStereoPair (int) const { return true; }

Knob* LumoraRCProcessor::getKnob (int index)
{
    if (isOnMessageThread())
        createKnobComponents();
    return panel.existingKnob (index);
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
    if (! windowFonts.has_value())
        windowFonts.emplace(); // before any text of the instance is measured
    services.getWorkers().reapFinished();

    // The first tick makes the knob components; everything below may use them. A state the host
    // restored from another thread reaches the knobs and switches first.
    createKnobComponents();
    panel.applyPanelChanges();
    panel.refreshValuesForHost();

    // Deactivate was switched off: the unit gets the knobs again, and nothing else this tick.
    if (globalData.sendAllKnobsRequest.take())
    {
        resendKnobValues();
        inTick = false;
        return;
    }

    if (globalData.loadPresetRequest.take())
        loadPresetFile (globalData.presetLoadPath.get());
    if (globalData.savePresetRequest.take())
        savePresetWithOverwriteCheck();
    refreshDeviceInfo();

    // While the serial number and port of a newly chosen unit are read, nothing is exchanged.
    const bool connected = globalData.deviceConnected;
    exchange.followConnection (connected);
    if (connected && ! unitInfo.isUnitInfoPending())
        exchange.exchangeWithUnit();

    if (! isDeviceReady())
    {
        if (! globalData.deviceConnected && globalData.isMaster && ! isDeviceSearchStarted())
            services.startDeviceSearch();
        createKnobComponents();
    }

    inTick = false;
}

void LumoraRCProcessor::refreshDeviceInfo()
{
    unitInfo.storeUnitInfo();

    // A second change of unit waits until the first one's answers are in.
    if (unitInfo.isReadingUnitInfo() || ! globalData.refreshDeviceInfoRequest.take())
        return;

    connection.link().setAddress (globalData.deviceIp.get());

    // Nothing that came from or was on its way to the previous unit counts any more.
    receiver.beginWithUnit();
    exchange.abandonRowsWait();
    unitInfo.abandonPortRead();
    knobSync.setDeviceReady (false);

    unitInfo.startReadingUnitInfo();
}

void LumoraRCProcessor::setUnitLink (std::unique_ptr<UnitLink> link)
{
    // Only while no receive or sender thread can be using the old link.
    jassert (link != nullptr && ! isSyncThreadRunning() && ! isSenderRunning());
    connection.setLink (std::move (link));
}

void LumoraRCProcessor::savePresetWithOverwriteCheck()
{
    juce::WeakReference<LumoraRCProcessor> self (this);
    presets.savePresetWithOverwriteCheck ([self] (int result, const juce::File& preset)
                                          { SafeCustomPreset_Callback (result, self, preset); });
}

void LumoraRCProcessor::SafeCustomPreset_Callback (int result, juce::WeakReference<LumoraRCProcessor> processor, const juce::File& preset)
{
    if (result != 1)
        return;

    if (auto* owner = processor.get())
        owner->presets.writePresetFile (preset);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LumoraRCProcessor();
}
