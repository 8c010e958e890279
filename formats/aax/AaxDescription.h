#pragma once

#include "AaxInterfaces.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <string>

namespace lumora::aax
{
/** The plug-in's identity in the AAX format. */
namespace identity
{
    inline constexpr const char* effectId = "com.QLM.LumoraRC";
    inline constexpr const char* productName = "LumoraRC";
    inline constexpr const char* manufacturerName = "Quellmar";
    inline constexpr std::int32_t manufacturerCode = 0x4D616E75; // "Manu"
    inline constexpr std::int32_t plugInCode = 0x51565458; // "QVTX"
    inline constexpr std::uint32_t versionCode = 0x10504;
}

/** Makes the processor that a description reads; the default makes the plug-in's own, marked as
    made for the AAX format. */
using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

std::unique_ptr<juce::AudioProcessor> createAaxProcessor();

/** Where the registration's failures are traced; the default writes to the standard error. */
using TraceSink = std::function<void (const std::string& line)>;
void setTraceSink (TraceSink sink);

/** One entry of the table of stem formats, tried in this order. */
struct StemFormatEntry
{
    AaxStemFormat format;
    juce::AudioChannelSet channels;
};

/** The 18 stem formats with the channel sets they stand for. */
const std::vector<StemFormatEntry>& stemFormatTable();

/** The channel set of a stem format ("none" is the disabled set). */
juce::AudioChannelSet channelSetOf (AaxStemFormat format);

/** Whether the host supports a stem format: its per-property answer when it gives one (the
    first-order ambisonics format is asked as the second-order one), else the formats up to
    layout index 12. */
bool hostSupportsStemFormat (AaxStemFormat format, const AaxFeatureInfo* stemFormatInfo);

/** Fills one component for an input and output stem format. */
AaxResult createDescriptor (AaxComponentDescriptor& component,
                            const juce::AudioProcessor& processor,
                            AaxStemFormat inputFormat,
                            AaxStemFormat outputFormat);

/** Describes the effect: names, category, procedures and one component per supported pair of
    stem formats. Makes and destroys one processor. */
AaxResult getPlugInDescription (AaxEffectDescriptor& effect, const AaxFeatureInfo* stemFormatInfo, const ProcessorFactory& makeProcessor);

/** Describes the plug-in into the collection: the effect under its identifier, the manufacturer,
    the package names and version. */
AaxResult GetEffectDescriptions (AaxCollection& collection, const ProcessorFactory& makeProcessor);

/** The registration the host asks for: builds the collection over the host, describes the
    plug-in and hands back the collection's plug-in definition. Failures end in a result code
    and a trace line. */
AaxResult AAXRegisterPlugin (AaxHost* host, void** plugInDefinition, const ProcessorFactory& makeProcessor = createAaxProcessor);
}
