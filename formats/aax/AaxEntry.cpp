// The entry points of the AAX deliverable, over the layer's own types (AaxInterfaces.h).

// The framework's message thread of Linux plug-ins, as its VST2 and VST3 wrappers use it, needs
// the framework's X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "AaxDescription.h"

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <mutex>

#define LUMORA_AAX_EXPORT extern "C" __attribute__ ((visibility ("default")))

namespace
{
using namespace lumora::aax;

/** The framework with a message thread of the plug-in's own that runs its dispatch loop, as the
    framework's Linux plug-in wrappers have it. A host thread made the message thread would run no
    loop: a processor made on any other thread would wait for it for ever. */
struct Framework
{
    juce::ScopedJuceInitialiser_GUI initialiser;
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
};

// The framework lives from the host's start-up call to its shutdown call.
std::mutex lifetimeLock;
int startups = 0;
std::unique_ptr<Framework> framework;
}

LUMORA_AAX_EXPORT AaxResult ACFGetSDKVersion (std::uint64_t* version)
{
    if (version == nullptr)
        return aaxErrorNullObject;
    *version = sdkVersion;
    return aaxSuccess;
}

LUMORA_AAX_EXPORT AaxResult ACFStartup (AaxHost*)
{
    const std::scoped_lock lock (lifetimeLock);
    if (startups++ == 0)
        framework = std::make_unique<Framework>();
    return aaxSuccess;
}

LUMORA_AAX_EXPORT AaxResult ACFShutdown (AaxHost*)
{
    const std::scoped_lock lock (lifetimeLock);
    if (startups > 0 && --startups == 0)
        framework.reset();
    return aaxSuccess;
}

/** 0 once every start-up was shut down, else 1: the library is still in use. */
LUMORA_AAX_EXPORT AaxResult ACFCanUnloadNow (AaxHost*)
{
    const std::scoped_lock lock (lifetimeLock);
    return startups == 0 ? aaxSuccess : 1;
}

/** The processing objects come from the framework's AAX wrapper, which builds only against the kit:
    this layer has no class factory to offer. */
LUMORA_AAX_EXPORT AaxResult ACFGetClassFactory (AaxHost*, const AaxUid*, const AaxUid*, void** factory)
{
    if (factory != nullptr)
        *factory = nullptr;
    return aaxErrorNullObject;
}

/** The plug-in registers no components of its own outside its plug-in definition. */
LUMORA_AAX_EXPORT AaxResult ACFRegisterComponent (AaxHost*, std::uint32_t, void** componentDefinition)
{
    if (componentDefinition != nullptr)
        *componentDefinition = nullptr;
    return aaxErrorNullObject;
}

LUMORA_AAX_EXPORT AaxResult ACFRegisterPlugin (AaxHost* host, void** plugInDefinition)
{
    // The description constructs a processor, which needs the framework even when a host skipped
    // its start-up call.
    const Framework frameworkForThisCall;
    return AAXRegisterPlugin (host, plugInDefinition);
}
