// lumora_windows_host: a small Windows VST3 host of our own, written on the SDK's interfaces. It
// loads the VST3 deliverable as a Windows host does (InitDll, the factory, a component and its
// controller connected to each other), pumps the thread's window messages as a host's message
// thread does, runs the audio callback, and mirrors a unit both ways:
//   - it sends host changes of the first knob until the plug-in talks to the unit,
//   - it waits until the second knob shows the value the unit was turned to, and
//   - it sends one more host change of the first knob (0.125), which the unit must hear.
// The unit is tools/unit-simulator on the Linux side, started by tools/windows/end-to-end.sh with
// "--turn-after-knob": it turns its control once it has heard a "/knob?" request.
//
//   lumora_windows_host <LumoraRC.vst3 bundle> <unit value of the second knob, 0..127>
//
// It constructs a processor that searches the network, so it runs only under wine inside the
// namespace runner (tools/windows/wine-run.sh).

#include "NetworkIsolation.h"
#include "ProbeReport.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <windows.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

DEF_CLASS_IID (Steinberg::Vst::IComponent)
DEF_CLASS_IID (Steinberg::Vst::IEditController)
DEF_CLASS_IID (Steinberg::Vst::IAudioProcessor)
DEF_CLASS_IID (Steinberg::Vst::IConnectionPoint)
DEF_CLASS_IID (Steinberg::Vst::IParameterChanges)
DEF_CLASS_IID (Steinberg::Vst::IParamValueQueue)

namespace
{
using namespace Steinberg;
using namespace std::chrono_literals;
using lumora::probes::identifierText;
using lumora::probes::ProbeReport;
using Clock = std::chrono::steady_clock;

const std::string componentId = "565354515654586C756D6F7261726300";
const std::string controllerId = "565345515654586C756D6F7261726300";

/** Objects the host owns on the stack: reference counting is answered but ends nothing. */
#define LUMORA_HOST_OWNED_REFS                        \
    uint32 PLUGIN_API addRef() override { return 1; } \
    uint32 PLUGIN_API release() override { return 1; }

/** The one change of one parameter that the host hands to the next audio callback. */
class SingleValueQueue : public Vst::IParamValueQueue
{
public:
    SingleValueQueue (Vst::ParamID idToUse, Vst::ParamValue valueToUse)
        : id (idToUse), value (valueToUse) {}
    virtual ~SingleValueQueue() = default;

    tresult PLUGIN_API queryInterface (const TUID wantedIid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wantedIid, Vst::IParamValueQueue::iid) || FUnknownPrivate::iidEqual (wantedIid, FUnknown::iid))
        {
            *obj = static_cast<Vst::IParamValueQueue*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    LUMORA_HOST_OWNED_REFS

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& pointValue) override
    {
        if (index != 0)
            return kResultFalse;
        sampleOffset = 0;
        pointValue = value;
        return kResultOk;
    }

    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

private:
    Vst::ParamID id;
    Vst::ParamValue value;
};

/** The host's parameter changes of one audio callback: none, or one. */
class ParameterChanges : public Vst::IParameterChanges
{
public:
    ParameterChanges() = default;
    virtual ~ParameterChanges() = default;

    void set (std::optional<SingleValueQueue> change) { queue = std::move (change); }

    tresult PLUGIN_API queryInterface (const TUID wantedIid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wantedIid, Vst::IParameterChanges::iid) || FUnknownPrivate::iidEqual (wantedIid, FUnknown::iid))
        {
            *obj = static_cast<Vst::IParameterChanges*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    LUMORA_HOST_OWNED_REFS

    int32 PLUGIN_API getParameterCount() override { return queue.has_value() ? 1 : 0; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override { return index == 0 && queue.has_value() ? &*queue : nullptr; }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

private:
    std::optional<SingleValueQueue> queue;
};

template <typename Interface>
Interface* createInstance (IPluginFactory& factory, const std::string& classId)
{
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo info {};
        if (factory.getClassInfo (i, &info) != kResultOk || identifierText (reinterpret_cast<const unsigned char*> (info.cid)) != classId)
            continue;

        void* object = nullptr;
        if (factory.createInstance (info.cid, Interface::iid, &object) == kResultOk)
            return static_cast<Interface*> (object);
    }
    return nullptr;
}

template <typename Interface>
Interface* queryInterface (FUnknown& object)
{
    void* result = nullptr;
    return object.queryInterface (Interface::iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}

std::string titleOf (const Vst::ParameterInfo& info)
{
    std::string title;
    for (const auto character : info.title)
    {
        if (character == 0)
            break;
        title += static_cast<char> (character < 128 ? character : '?');
    }
    return title;
}

std::optional<Vst::ParamID> parameterNamed (Vst::IEditController& controller, const std::string& title)
{
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller.getParameterInfo (i, info) == kResultOk && titleOf (info) == title)
            return info.id;
    }
    return std::nullopt;
}

/** Serves the thread's window messages: the framework's timers and asynchronous calls inside the
    plug-in arrive as messages to this thread, as they do on a host's message thread. */
void serveWindowMessages()
{
    MSG message {};
    while (::PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage (&message);
        ::DispatchMessageW (&message);
    }
}

/** One running plug-in: its component, processor and controller, connected and processing. */
class RunningPlugIn
{
public:
    static constexpr int32 blockSize = 256;

    RunningPlugIn (Vst::IComponent& componentToUse, Vst::IEditController& controllerToUse)
        : component (componentToUse), controller (controllerToUse), processor (queryInterface<Vst::IAudioProcessor> (component))
    {
        componentPoint = queryInterface<Vst::IConnectionPoint> (component);
        controllerPoint = queryInterface<Vst::IConnectionPoint> (controller);

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
        ready = processor != nullptr && processor->setupProcessing (setup) == kResultOk && component.setActive (true) == kResultOk;
        if (ready)
            processor->setProcessing (true);

        for (auto& channel : inputs)
            channel.assign (blockSize, 0.0f);
        for (auto& channel : outputs)
            channel.assign (blockSize, 0.0f);
    }

    ~RunningPlugIn()
    {
        if (ready)
        {
            processor->setProcessing (false);
            component.setActive (false);
        }

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        for (auto* object : { static_cast<FUnknown*> (componentPoint), static_cast<FUnknown*> (controllerPoint), static_cast<FUnknown*> (processor) })
            if (object != nullptr)
                object->release();
    }

    bool isReady() const { return ready; }

    /** One audio callback, carrying the host's change of one parameter if any. */
    void process (std::optional<std::pair<Vst::ParamID, double>> change)
    {
        std::array<float*, 2> in { inputs[0].data(), inputs[1].data() };
        std::array<float*, 2> out { outputs[0].data(), outputs[1].data() };
        Vst::AudioBusBuffers inputBus {};
        inputBus.numChannels = 2;
        inputBus.channelBuffers32 = in.data();
        Vst::AudioBusBuffers outputBus {};
        outputBus.numChannels = 2;
        outputBus.channelBuffers32 = out.data();

        if (change.has_value())
            changes.set (SingleValueQueue (change->first, change->second));
        else
            changes.set (std::nullopt);

        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = &changes;
        processor->process (data);

        // The host's own copy of the value, as a host keeps it beside the automation it sends.
        if (change.has_value())
            controller.setParamNormalized (change->first, change->second);
    }

private:
    Vst::IComponent& component;
    Vst::IEditController& controller;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    ParameterChanges changes;
    std::array<std::vector<float>, 2> inputs, outputs;
    bool ready = false;
};

/** The mirror both ways: host changes of the first knob until the unit answers by turning its
    control of the second knob, which the host then sees. */
void mirrorTheUnit (RunningPlugIn& plugIn, Vst::IEditController& controller, int unitValue, ProbeReport& report)
{
    const auto sent = parameterNamed (controller, "LowBoost");
    const auto watched = parameterNamed (controller, "Low Freq");
    if (! report.expect (sent.has_value() && watched.has_value(), "parameters LowBoost and Low Freq listed"))
        return;

    const auto expected = unitValue / 127.0;
    const auto deadline = Clock::now() + 60s;
    auto nextChange = Clock::now();
    auto nextReport = Clock::now() + 5s;
    int changesSent = 0;
    bool seen = false;

    while (! seen && Clock::now() < deadline)
    {
        std::optional<std::pair<Vst::ParamID, double>> change;
        if (Clock::now() >= nextChange)
        {
            // Alternating values: each one differs from the last, so each is sent once the plug-in
            // has found the unit (until then it takes the unit's own values on first contact).
            change = std::make_pair (*sent, changesSent % 2 == 0 ? 0.25 : 0.75);
            ++changesSent;
            nextChange = Clock::now() + 400ms;
        }

        plugIn.process (change);
        serveWindowMessages();
        ::Sleep (5);

        seen = std::abs (controller.getParamNormalized (*watched) - expected) < 0.002;

        if (Clock::now() >= nextReport)
        {
            std::printf ("  LowBoost %.3f, Low Freq %.3f\n", controller.getParamNormalized (*sent), controller.getParamNormalized (*watched));
            std::fflush (stdout);
            nextReport = Clock::now() + 5s;
        }
    }

    std::printf ("  (%d host changes sent)\n", changesSent);
    if (! report.expect (seen, "the host sees the unit's change of Low Freq (" + std::to_string (unitValue) + " of 127)"))
        return;

    // Now that the unit is surely found: one host change of LowBoost, to 0.125 (15.875 of 127),
    // which tools/windows/end-to-end.sh looks for among the unit's requests.
    plugIn.process (std::make_pair (*sent, 0.125));
    for (const auto end = Clock::now() + 2s; Clock::now() < end;)
    {
        plugIn.process (std::nullopt);
        serveWindowMessages();
        ::Sleep (5);
    }
}

void run (IPluginFactory& factory, int unitValue, ProbeReport& report)
{
    auto* component = createInstance<Vst::IComponent> (factory, componentId);
    auto* controller = createInstance<Vst::IEditController> (factory, controllerId);

    if (report.expect (component != nullptr && controller != nullptr, "component and controller created")
        && report.expect (component->initialize (nullptr) == kResultOk && controller->initialize (nullptr) == kResultOk, "both initialised"))
    {
        {
            RunningPlugIn plugIn (*component, *controller);
            if (report.expect (plugIn.isReady(), "processing set up and active"))
                mirrorTheUnit (plugIn, *controller, unitValue, report);
        }

        controller->terminate();
        component->terminate();
    }

    for (auto* object : { static_cast<FUnknown*> (controller), static_cast<FUnknown*> (component) })
        if (object != nullptr)
            object->release();

    // Let the framework finish what the destruction posted.
    for (int i = 0; i < 20; ++i)
    {
        serveWindowMessages();
        ::Sleep (10);
    }
}
}

int main (int argc, char* argv[])
{
    lumora::tools::refuseToStartUnlessIsolated ("lumora_windows_host");

    if (argc != 3)
    {
        std::fprintf (stderr, "usage: lumora_windows_host <LumoraRC.vst3 bundle> <unit value of Low Freq, 0..127>\n");
        return 2;
    }

    ProbeReport report;
    const std::string module = std::string (argv[1]) + "\\Contents\\x86_64-win\\LumoraRC.vst3";
    const int unitValue = std::atoi (argv[2]);
    std::printf ("== Windows host with %s\n", module.c_str());

    auto* library = ::LoadLibraryA (module.c_str());
    if (! report.expect (library != nullptr, "module loads from the bundle's Windows folder"))
        return report.finish();

    using InitFunction = bool (*)();
    using FactoryFunction = IPluginFactory* (*) ();
    const auto initDll = reinterpret_cast<InitFunction> (reinterpret_cast<void*> (::GetProcAddress (library, "InitDll")));
    const auto exitDll = reinterpret_cast<InitFunction> (reinterpret_cast<void*> (::GetProcAddress (library, "ExitDll")));
    const auto getFactory = reinterpret_cast<FactoryFunction> (reinterpret_cast<void*> (::GetProcAddress (library, "GetPluginFactory")));

    if (report.expect (initDll != nullptr && exitDll != nullptr && getFactory != nullptr, "exports InitDll, ExitDll and GetPluginFactory")
        && report.expect (initDll(), "InitDll succeeds"))
    {
        if (auto* factory = getFactory(); report.expect (factory != nullptr, "GetPluginFactory answers a factory"))
        {
            run (*factory, unitValue, report);
            factory->release();
        }

        report.expect (exitDll(), "ExitDll succeeds");
    }

    // The module stays loaded, as the probes leave theirs: the framework may still be winding down.
    return report.finish();
}
