#include "PluginProcessor.h"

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

    // Until the instance table decides otherwise, an instance is the master of its process and
    // keeps its settings in folder "1".
    globalData->isMaster = true;

    safeAndLoad->LoadPellidoGuiSettings();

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

    knobs.clear();
    productDesign.reset();
    globalData.reset();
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
    createKnobComponents();
    return nullptr;
}

bool LumoraRCProcessor::hasEditor() const { return false; }

int LumoraRCProcessor::getNumPrograms() { return 1; }
int LumoraRCProcessor::getCurrentProgram() { return 0; }
void LumoraRCProcessor::setCurrentProgram (int) {}
const juce::String LumoraRCProcessor::getProgramName (int) { return {}; }
void LumoraRCProcessor::changeProgramName (int, const juce::String&) {}

void LumoraRCProcessor::getStateInformation (juce::MemoryBlock&) {}
void LumoraRCProcessor::setStateInformation (const void*, int) {}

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
    createKnobComponents();
    inTick = false;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LumoraRCProcessor();
}
