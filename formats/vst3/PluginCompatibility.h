#pragma once
// The VST3 interface through which a host asks a plug-in which older classes its classes replace.
// The framework's bundled interfaces predate it; its identifier and its one call are the interface's
// published ones.

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>

namespace lumora::vst3
{
/** The factory category of the class that implements IPluginCompatibility. */
inline constexpr const char* pluginCompatibilityCategory = "Plugin Compatibility Class";

class IPluginCompatibility : public Steinberg::FUnknown
{
public:
    /** Writes the UTF-8 JSON description of the compatible classes into the stream. */
    virtual Steinberg::tresult PLUGIN_API getCompatibilityJSON (Steinberg::IBStream* stream) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID (IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)
}
