// The VST3 deliverable's entry point. The framework's wrapper is compiled here, with its factory
// entry renamed, so that the factory the host gets is ours: it answers for the audio module and the
// controller class through the framework's factory and adds the compatibility class. Audio modules
// and controllers are the framework's classes with small changes, which is why this file and not
// the framework's factory makes them: the audio module guards its state reader, and both name the
// one program in their program list.

#define GetPluginFactory juceGetPluginFactory
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>
#undef GetPluginFactory

#include "PluginCompatibility.h"
#include "StateContainerCheck.h"

namespace lumora::vst3
{
DEF_CLASS_IID (IPluginCompatibility)

using namespace Steinberg;

namespace
{
    // Identifier words of the compatibility class: two fixed words, then the manufacturer and
    // plug-in codes.
    DECLARE_UID (compatibilityClassId, 0xABCDEF01, 0xC0DEF00D, JucePlugin_ManufacturerCode, JucePlugin_PluginCode)

    const PClassInfo2 compatibilityClassInfo { compatibilityClassId,
                                               PClassInfo::kManyInstances,
                                               pluginCompatibilityCategory,
                                               JucePlugin_Name,
                                               0,
                                               "",
                                               JucePlugin_Manufacturer,
                                               JucePlugin_VersionString,
                                               kVstVersionString };

    // The framework's reader stops at the same size; no state of ours comes near it.
    constexpr juce::int64 largestStateSize = 100 * 1024 * 1024;

    /** Reads the whole stream from its start; nothing when it cannot be read or is too large. */
    std::optional<juce::MemoryBlock> readWholeStream (IBStream& stream)
    {
        if (stream.seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
            return std::nullopt;

        juce::MemoryOutputStream all;
        std::array<char, 4096> buffer {};

        for (;;)
        {
            int32 bytesRead = 0;
            const auto status = stream.read (buffer.data(), static_cast<int32> (buffer.size()), &bytesRead);
            if (bytesRead <= 0 || bytesRead > static_cast<int32> (buffer.size()))
                break;

            all.write (buffer.data(), static_cast<size_t> (bytesRead));
            if (static_cast<juce::int64> (all.getDataSize()) > largestStateSize)
                return std::nullopt;

            if (status != kResultOk)
                break;
        }

        return all.getMemoryBlock();
    }

    /** The program list names the processor's one program after the product: hosts show an empty
        name as a blank entry. The processor's own name for it (the VST2 answer) stays empty. */
    tresult nameTheProgram (tresult result, Vst::String128 name)
    {
        if (result == kResultTrue && name != nullptr && name[0] == 0)
            juce::toString128 (name, JucePlugin_Name);
        return result;
    }
}

/** The framework's audio module, refusing state data that its reader would walk out of bounds:
    a truncated or malformed container leaves the current state as it is. */
class GuardedVST3Component : public juce::JuceVST3Component
{
public:
    using JuceVST3Component::JuceVST3Component;

    tresult PLUGIN_API setState (IBStream* state) override
    {
        if (state == nullptr)
            return kInvalidArgument;

        FUnknownPtr<IBStream> holder (state);
        const auto data = readWholeStream (*state);
        if (! data.has_value() || data->isEmpty())
            return kResultFalse;

        auto readable = readableState (data->getData(), data->getSize());
        if (! readable.has_value())
            return kResultFalse;

        // The reader gets exactly the bytes that were checked, whatever size the host's stream
        // claims or however it splits its reads.
        const VSTComSmartPtr<IBStream> checked { new MemoryStream (readable->data(), static_cast<TSize> (readable->size())), false };
        return JuceVST3Component::setState (checked.get());
    }

    tresult PLUGIN_API getProgramName (Vst::ProgramListID listId, int32 programIndex, Vst::String128 name) override
    {
        return nameTheProgram (JuceVST3Component::getProgramName (listId, programIndex, name), name);
    }
};

/** The framework's edit controller with the program list's name for the one program. */
class NamedProgramVST3EditController : public juce::JuceVST3EditController
{
public:
    using JuceVST3EditController::JuceVST3EditController;

    tresult PLUGIN_API getProgramName (Vst::ProgramListID listId, int32 programIndex, Vst::String128 name) override
    {
        return nameTheProgram (JuceVST3EditController::getProgramName (listId, programIndex, name), name);
    }
};

/** Answers the host's compatibility query. The answer needs the processor, so the framework's way
    is kept: one complete processor is made and destroyed. It names no older classes. */
class PluginCompatibility : public IPluginCompatibility
{
public:
    PluginCompatibility() = default;
    virtual ~PluginCompatibility() = default;

    JUCE_DECLARE_VST3_COM_REF_METHODS

    tresult PLUGIN_API queryInterface (const TUID targetIID, void** obj) override
    {
        const auto result = juce::testForMultiple (*this,
                                                   targetIID,
                                                   juce::UniqueBase<IPluginCompatibility> {},
                                                   juce::UniqueBase<FUnknown> {});
        if (result.isOk())
            return result.extract (obj);

        *obj = nullptr;
        return kNoInterface;
    }

    tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) override
    {
        if (stream == nullptr)
            return kInvalidArgument;

        const juce::ScopedJuceInitialiser_GUI libraryInitialiser;
        juce::SharedResourcePointer<juce::MessageThread> messageThread;

        auto processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_VST3);
        {
            // As the framework's component does: the processor is destroyed under the message lock.
            const juce::MessageManagerLock lock;
            processor.reset();
        }

        // The processor declares no older classes it replaces.
        juce::MemoryOutputStream json;
        juce::JSON::writeToStream (json, juce::var (juce::Array<juce::var>()), true);

        int32 written = 0;
        const auto size = static_cast<int32> (json.getDataSize());
        const auto result = stream->write (const_cast<void*> (json.getData()), size, &written);
        return result == kResultOk && written == size ? kResultTrue : kResultFalse;
    }

private:
    std::atomic<int> refCount { 1 };

    JUCE_DECLARE_NON_COPYABLE (PluginCompatibility)
};

class LumoraPluginFactory;
LumoraPluginFactory* factory = nullptr;

/** The factory the host gets: classes 0 and 1 are the framework's, class 2 the compatibility class. */
class LumoraPluginFactory : public IPluginFactory3
{
public:
    explicit LumoraPluginFactory (IPluginFactory* frameworkFactory)
    {
        framework.loadFrom (frameworkFactory);
        if (frameworkFactory != nullptr)
            frameworkFactory->release(); // loadFrom took its own reference

        frameworkClasses = framework != nullptr ? framework->countClasses() : 0;
        compatibilityInfoW.fromAscii (compatibilityClassInfo);
    }

    virtual ~LumoraPluginFactory()
    {
        if (factory == this)
            factory = nullptr;
    }

    JUCE_DECLARE_VST3_COM_REF_METHODS

    tresult PLUGIN_API queryInterface (const TUID targetIID, void** obj) override
    {
        const auto result = juce::testForMultiple (*this,
                                                   targetIID,
                                                   juce::UniqueBase<IPluginFactory3> {},
                                                   juce::UniqueBase<IPluginFactory2> {},
                                                   juce::UniqueBase<IPluginFactory> {},
                                                   juce::UniqueBase<FUnknown> {});
        if (result.isOk())
            return result.extract (obj);

        *obj = nullptr;
        return kNoInterface;
    }

    int32 PLUGIN_API countClasses() override { return frameworkClasses + 1; }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
    {
        return framework != nullptr ? framework->getFactoryInfo (info) : kInternalError;
    }

    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        return answerClassInfo (
            index,
            info,
            [&]
            { return framework->getClassInfo (index, info); },
            [] (PClassInfo& ours)
            { std::memcpy (&ours, &compatibilityClassInfo, sizeof (PClassInfo)); });
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return answerClassInfo (
            index,
            info,
            [&]
            { return framework->getClassInfo2 (index, info); },
            [] (PClassInfo2& ours)
            { ours = compatibilityClassInfo; });
    }

    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return answerClassInfo (
            index,
            info,
            [&]
            { return framework->getClassInfoUnicode (index, info); },
            [this] (PClassInfoW& ours)
            { ours = compatibilityInfoW; });
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString sourceIid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        *obj = nullptr;

        if (cid == nullptr || sourceIid == nullptr)
            return kInvalidArgument;

        TUID iidToQuery;
        std::memcpy (iidToQuery, sourceIid, sizeof (TUID));

        if (juce::doUIDsMatch (cid, compatibilityClassId))
        {
            const VSTComSmartPtr<PluginCompatibility> compatibility { new PluginCompatibility(), false };
            return compatibility->queryInterface (iidToQuery, obj);
        }

        if (juce::doUIDsMatch (cid, juce::JuceVST3Component::iid))
            return createOwn<Vst::IAudioProcessor, GuardedVST3Component> (iidToQuery, obj);

        if (juce::doUIDsMatch (cid, juce::JuceVST3EditController::iid))
            return createOwn<Vst::IEditController, NamedProgramVST3EditController> (iidToQuery, obj);

        return framework != nullptr ? framework->createInstance (cid, sourceIid, obj) : kNoInterface;
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        host.loadFrom (context);
        return framework != nullptr ? framework->setHostContext (context) : kNotImplemented;
    }

private:
    /** The framework's classes come first and are its to describe; ours is the one after them. */
    template <typename Info, typename AskFramework, typename FillOurs>
    tresult answerClassInfo (int32 index, Info* info, AskFramework&& askFramework, FillOurs&& fillOurs)
    {
        if (info == nullptr)
            return kInvalidArgument;
        if (isFrameworkClass (index))
            return askFramework();
        if (index != frameworkClasses)
            return kInvalidArgument;

        fillOurs (*info);
        return kResultOk;
    }

    bool isFrameworkClass (int32 index) const noexcept
    {
        return framework != nullptr && index >= 0 && index < frameworkClasses;
    }

    /** Makes one of our own framework classes, with what the framework's factory sets up around
        every instance it creates. */
    template <typename Interface, typename Class>
    tresult createOwn (const TUID iidToQuery, void** obj)
    {
        const juce::ScopedJuceInitialiser_GUI libraryInitialiser;
        juce::SharedResourcePointer<juce::MessageThread> messageThread;

        auto* instance = static_cast<Interface*> (new Class (host));
        const FReleaser releaser (instance);
        return instance->queryInterface (iidToQuery, obj) == kResultOk ? kResultOk : kNoInterface;
    }

    std::atomic<int> refCount { 1 };
    VSTComSmartPtr<IPluginFactory3> framework;
    VSTComSmartPtr<Vst::IHostApplication> host;
    int32 frameworkClasses = 0;
    PClassInfoW compatibilityInfoW;

    JUCE_DECLARE_NON_COPYABLE (LumoraPluginFactory)
};

}

// The VST3 entry point (with ModuleEntry and ModuleExit, which the framework exports on Linux).
extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    using namespace lumora::vst3;

    // Like the framework's, the factory lives until the module is unloaded; each call hands out a
    // reference of its own.
    if (factory == nullptr)
        factory = new LumoraPluginFactory (juceGetPluginFactory());
    else
        factory->addRef();

    return factory;
}
