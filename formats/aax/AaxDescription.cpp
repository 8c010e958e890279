/*
 * Describes the plug-in to an AAX host through the layer's own interfaces. AAXRegisterPlugin asks
 * the host for a collection and has GetEffectDescriptions fill it. getPlugInDescription then
 * builds one processor and adds one component per pair of stem formats. A pair needs the host's
 * support (hostSupportsStemFormat) and the processor's acceptance of it as its main layout
 * (acceptsMainLayout). Each kit call goes through check, which throws ResultError on failure.
 * AAXRegisterPlugin catches that, turns it into a result code and writes a trace line.
 */
#include "AaxDescription.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace lumora::aax
{
namespace
{
    /** A failed call into the kit's objects; it ends the registration with its code. */
    class ResultError : public std::runtime_error
    {
    public:
        // Carries the failing result code up to AAXRegisterPlugin, which returns it unchanged.
        explicit ResultError (AaxResult resultCode)
            : std::runtime_error ("AAX error " + std::to_string (resultCode)), code (resultCode)
        {
        }

        AaxResult code;
    };

    // The first failing kit call throws, so a description stops at that call and adds nothing
    // after it.
    void check (AaxResult result)
    {
        if (result != aaxSuccess)
            throw ResultError (result);
    }

    // Guards traceSink for both trace and setTraceSink, which may run on different threads.
    std::mutex traceLock;
    TraceSink traceSink;

    // Writes to standard error while no sink has been set.
    void trace (const std::string& line)
    {
        const std::scoped_lock lock (traceLock);
        if (traceSink)
            traceSink (line);
        else
            std::fprintf (stderr, "%s\n", line.c_str());
    }

    // The framework's editor and parameter factories live in its AAX wrapper, which builds only
    // against the kit; this layer registers their places.
    void* createEffectGui() { return nullptr; }
    void* createEffectParameters() { return nullptr; }

    // The upper 16 bits of the format; for example stereo, 0x10002, gives 1.
    std::int16_t layoutIndexOf (AaxStemFormat format) noexcept
    {
        return static_cast<std::int16_t> (format >> 16);
    }

    // Replaces only the first input and output bus of the processor's current layout. Any further
    // buses stay as they are, and the processor decides whether the result is supported.
    bool acceptsMainLayout (const juce::AudioProcessor& processor, const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
    {
        auto layout = processor.getBusesLayout();
        if (! layout.inputBuses.isEmpty())
            layout.inputBuses.getReference (0) = input;
        if (! layout.outputBuses.isEmpty())
            layout.outputBuses.getReference (0) = output;
        return processor.checkBusesLayoutSupported (layout);
    }
}

// The wrapper type is set just around the creation, so that only this processor is marked as made
// for AAX.
std::unique_ptr<juce::AudioProcessor> createAaxProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    std::unique_ptr<juce::AudioProcessor> processor (::createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

void setTraceSink (TraceSink sink)
{
    const std::scoped_lock lock (traceLock);
    traceSink = std::move (sink);
}

// Built once on first use; the order of entries is the order in which components are added.
const std::vector<StemFormatEntry>& stemFormatTable()
{
    using Set = juce::AudioChannelSet;
    static const std::vector<StemFormatEntry> table {
        { stemFormat::mono, Set::mono() },
        { stemFormat::stereo, Set::stereo() },
        { stemFormat::lcr, Set::createLCR() },
        { stemFormat::lcrs, Set::createLCRS() },
        { stemFormat::quad, Set::quadraphonic() },
        { stemFormat::fivePointZero, Set::create5point0() },
        { stemFormat::fivePointOne, Set::create5point1() },
        { stemFormat::sixPointZero, Set::create6point0() },
        { stemFormat::sixPointOne, Set::create6point1() },
        { stemFormat::sevenPointZeroSdds, Set::create7point0SDDS() },
        { stemFormat::sevenPointOneSdds, Set::create7point1SDDS() },
        { stemFormat::sevenPointZeroDts, Set::create7point0() },
        { stemFormat::sevenPointOneDts, Set::create7point1() },
        { stemFormat::sevenPointZeroPointTwo, Set::create7point0point2() },
        { stemFormat::sevenPointOnePointTwo, Set::create7point1point2() },
        { stemFormat::ambisonicsFirstOrder, Set::ambisonic (1) },
        { stemFormat::ambisonicsSecondOrder, Set::ambisonic (2) },
        { stemFormat::ambisonicsThirdOrder, Set::ambisonic (3) },
    };
    return table;
}

juce::AudioChannelSet channelSetOf (AaxStemFormat format)
{
    for (const auto& entry : stemFormatTable())
        if (entry.format == format)
            return entry.channels;
    // Also the answer for none and for any format not in the table.
    return juce::AudioChannelSet::disabled();
}

bool hostSupportsStemFormat (AaxStemFormat format, const AaxFeatureInfo* stemFormatInfo)
{
    if (stemFormatInfo != nullptr)
    {
        AaxSupportLevel level = AaxSupportLevel::uninitialised;
        // Only a per-property answer reads the map. Any other level, or a failed query, falls
        // through to the layout index rule below.
        if (stemFormatInfo->SupportLevel (level) == aaxSuccess && level == AaxSupportLevel::byProperty)
        {
            // Hosts that leave out the first-order format answer for the second-order one.
            const auto asked = format == stemFormat::ambisonicsFirstOrder ? stemFormat::ambisonicsSecondOrder : format;
            const auto properties = stemFormatInfo->AcquireProperties();
            std::int32_t answer = 0;
            // A property the host leaves out also falls through to the layout index rule.
            if (properties != nullptr && properties->GetProperty (asked, answer))
                return answer == static_cast<std::int32_t> (AaxSupportLevel::supported);
        }
    }

    // Accepts mono through sevenPointOneDts (indices 0 to 12). Formats such as
    // sevenPointOnePointTwo (0xD, 13) or ambisonicsFirstOrder (0xE, 14) are rejected.
    return layoutIndexOf (format) <= 12;
}

AaxResult createDescriptor (AaxComponentDescriptor& component,
                            const juce::AudioProcessor& processor,
                            AaxStemFormat inputFormat,
                            AaxStemFormat outputFormat)
{
    check (component.AddAudioIn (AaxField::inputChannels));
    check (component.AddAudioOut (AaxField::outputChannels));
    check (component.AddAudioBufferLength (AaxField::bufferSize));
    check (component.AddDataInPort (AaxField::bypass, sizeof (std::int32_t)));
    check (component.AddPrivateData (AaxField::pluginInstance, sizeof (void*)));
    check (component.AddPrivateData (AaxField::preparedFlag, sizeof (std::int32_t)));

    auto* properties = component.NewPropertyMap();
    // A missing map is returned as a code, not thrown; the caller's check throws it.
    if (properties == nullptr)
        return aaxErrorNullObject;

    const auto input = channelSetOf (inputFormat);
    const auto output = channelSetOf (outputFormat);

    check (properties->AddProperty (AaxProperty::manufacturerId, identity::manufacturerCode));
    check (properties->AddProperty (AaxProperty::productId, identity::plugInCode));
    check (properties->AddProperty (AaxProperty::canBypass, 1));
    check (properties->AddProperty (AaxProperty::inputStemFormat, static_cast<std::int32_t> (inputFormat)));
    check (properties->AddProperty (AaxProperty::outputStemFormat, static_cast<std::int32_t> (outputFormat)));
    // Both plug-in IDs come from the pair's main-bus channel sets: the last argument picks the
    // AudioSuite ID over the native one.
    check (properties->AddProperty (AaxProperty::plugInIdNative, processor.getAAXPluginIDForMainBusConfig (input, output, false)));
    check (properties->AddProperty (AaxProperty::plugInIdAudioSuite, processor.getAAXPluginIDForMainBusConfig (input, output, true)));
    check (properties->AddProperty (AaxProperty::multiMonoSupport, 1));
    check (properties->AddProperty (AaxProperty::usesTransport, 1));

    // No side-chain input (the processor has one input bus) and no meters (no parameter is one).
    return component.AddProcessProc (properties);
}

AaxResult getPlugInDescription (AaxEffectDescriptor& effect, const AaxFeatureInfo* stemFormatInfo, const ProcessorFactory& makeProcessor)
{
    // Hosts may register from any thread while the message thread runs the processor's timer: as
    // the framework's wrappers do, the processor goes on the message thread or while holding it off.
    struct Releaser
    {
        std::unique_ptr<juce::AudioProcessor> processor;

        // Runs on every exit from getPlugInDescription, including exceptions thrown by check.
        ~Releaser()
        {
            const auto* manager = juce::MessageManager::getInstanceWithoutCreating();
            // Without a message manager, or already on its thread, the processor can go at once.
            if (manager == nullptr || manager->isThisTheMessageThread())
            {
                processor.reset();
                return;
            }

            // Holds the message thread off while the processor is destroyed from a host thread.
            const juce::MessageManagerLock lock;
            processor.reset();
        }
    };

    const Releaser releaser { makeProcessor() };
    auto* processor = releaser.processor.get();
    if (processor == nullptr)
        return aaxErrorNullObject;

    const auto numInputs = processor->getBusCount (true);
    const auto numOutputs = processor->getBusCount (false);

    juce::StringArray names { identity::productName };
    names.addArray (processor->getAlternateDisplayNames());
    // Case-sensitive, so an alternate name equal to the product name is added only once.
    names.removeDuplicates (false);
    for (const auto& name : names)
        check (effect.AddName (name.toRawUTF8()));

    check (effect.AddCategory (categoryHardwareGenerators));
    check (effect.AddProcPtr (&createEffectGui, AaxProcPtrId::effectGui));
    check (effect.AddProcPtr (&createEffectParameters, AaxProcPtrId::effectParameters));

    std::vector<AaxStemFormat> inputFormats, outputFormats;
    for (const auto& entry : stemFormatTable())
    {
        inputFormats.push_back (entry.format);
        outputFormats.push_back (entry.format);
    }
    // A processor without input buses offers only none, so the outer loop runs exactly once.
    if (numInputs == 0)
        inputFormats = { stemFormat::none };
    if (numOutputs == 0)
        outputFormats = { stemFormat::none };

    for (const auto inputFormat : inputFormats)
    {
        if (! hostSupportsStemFormat (inputFormat, stemFormatInfo))
            continue;

        for (const auto outputFormat : outputFormats)
        {
            // For example, a stereo-only processor on a host with no per-property answers gets a
            // single stereo-to-stereo component.
            if (! hostSupportsStemFormat (outputFormat, stemFormatInfo)
                || ! acceptsMainLayout (*processor, channelSetOf (inputFormat), channelSetOf (outputFormat)))
                continue;

            // Each accepted pair gets its own component, made by and owned by the effect.
            auto* component = effect.NewComponentDescriptor();
            if (component == nullptr)
                return aaxErrorNullObject;

            check (createDescriptor (*component, *processor, inputFormat, outputFormat));
            check (effect.AddComponent (component));
        }
    }

    return aaxSuccess;
}

AaxResult GetEffectDescriptions (AaxCollection& collection, const ProcessorFactory& makeProcessor)
{
    // Owned here, so it outlives every hostSupportsStemFormat call made through
    // getPlugInDescription.
    std::unique_ptr<const AaxFeatureInfo> stemFormatInfo;
    // Without a description host the pointer stays null and every format falls back to the layout
    // index rule.
    if (const auto* host = collection.DescriptionHost())
        stemFormatInfo = host->AcquireFeatureProperties (stemFormatFeature);

    auto* effect = collection.NewDescriptor();
    if (effect == nullptr)
        return aaxErrorNullObject;

    check (getPlugInDescription (*effect, stemFormatInfo.get(), makeProcessor));
    check (collection.AddEffect (identity::effectId, effect));
    check (collection.SetManufacturerName (identity::manufacturerName));
    // Two package names are added, in this order.
    check (collection.AddPackageName (identity::productName)); // the description text ...
    check (collection.AddPackageName (identity::productName)); // ... and the product name
    check (collection.SetPackageVersion (identity::versionCode));
    return aaxSuccess;
}

AaxResult AAXRegisterPlugin (AaxHost* host, void** plugInDefinition, const ProcessorFactory& makeProcessor)
{
    // Without a place for the result there is nothing to hand back.
    if (plugInDefinition == nullptr)
        return aaxErrorNullObject;

    *plugInDefinition = nullptr;

    try
    {
        auto* collection = host != nullptr ? host->CreateCollection() : nullptr;
        if (collection == nullptr)
            return aaxErrorNullObject;

        // A returned failure becomes aaxErrorNullObject; codes from check arrive as a ResultError
        // instead.
        if (GetEffectDescriptions (*collection, makeProcessor) != aaxSuccess)
            return aaxErrorNullObject;

        *plugInDefinition = collection->QueryInterface (plugInDefinitionInterface);
        // The definition is handed back only when the collection offers that interface.
        return *plugInDefinition != nullptr ? aaxSuccess : aaxErrorNullObject;
    }
    catch (const ResultError& error)
    {
        // ResultError derives from std::runtime_error, so it must be caught before std::exception
        // to keep its own code.
        trace (std::string ("AAXRegisterPlugin exception caught: ") + error.what());
        return error.code;
    }
    catch (const std::exception& error)
    {
        trace (std::string ("AAXRegisterPlugin exception caught: ") + error.what());
        return aaxErrorUnknownException;
    }
    catch (...)
    {
        // Anything else, thrown by the processor or the framework, becomes the unknown-exception
        // code.
        trace ("AAXRegisterPlugin exception caught: unknown");
        return aaxErrorUnknownException;
    }
}
}
