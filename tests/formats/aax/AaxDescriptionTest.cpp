/*
 * Drives AAXRegisterPlugin against a fake host and checks what it describes: the call order on the
 * collection and the effect, each component's properties, and which input and output stem-format
 * pairs become components. It also checks the plug-in IDs, registering twice, and how each failure
 * ends. registerWith wraps the call and stemPairs reads the formats back. CountingProcessorFactory
 * counts the processors made, and TraceRecorder captures trace lines so failures can be matched by
 * their text.
 */
#include "aax/AaxDescription.h"
#include "support/FakeAaxHost.h"

#include "Source/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

using namespace lumora::aax;
using lumora::test::FakeCollection;
using lumora::test::FakeComponent;
using lumora::test::FakeHost;
using lumora::test::FakeStemFormatSupport;

namespace
{
// Packs four characters into one int32 with the first in the top byte, so "Manu" puts 'M' in bits
// 24..31. Each char goes through unsigned char first, so a char above 127 is not sign-extended
// into the higher bytes.
std::int32_t fourCharCode (const char (&text)[5])
{
    return static_cast<std::int32_t> ((unsigned (static_cast<unsigned char> (text[0])) << 24) | (unsigned (static_cast<unsigned char> (text[1])) << 16)
                                      | (unsigned (static_cast<unsigned char> (text[2])) << 8) | unsigned (static_cast<unsigned char> (text[3])));
}

/** Makes the plug-in's own processor for AAX and counts what it made and what went again. */
struct CountingProcessorFactory
{
    // Counts calls of the factory, one per processor made.
    int made = 0;

    ProcessorFactory factory()
    {
        // Captures this, so the CountingProcessorFactory must outlive the factory it returns and
        // every call to that factory.
        return [this]
        {
            ++made;
            return createAaxProcessor();
        };
    }
};

struct Registration
{
    AaxResult result = aaxSuccess;
    void* definition = nullptr;
};

// Returns the result code and the definition pointer that AAXRegisterPlugin wrote. The pointer
// starts at null, so a failure that writes nothing reads as null.
Registration registerWith (FakeHost& host, const ProcessorFactory& factory = createAaxProcessor)
{
    Registration registration;
    registration.result = AAXRegisterPlugin (&host, &registration.definition, factory);
    return registration;
}

// Gives one pair per component of the added effect, in component order, with a missing stem
// property read as -1. The collection must already hold an added effect.
std::vector<std::pair<std::int32_t, std::int32_t>> stemPairs (const FakeCollection& collection)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (const auto* component : collection.addedEffect()->components)
        pairs.emplace_back (component->property (AaxProperty::inputStemFormat).value_or (-1),
                            component->property (AaxProperty::outputStemFormat).value_or (-1));
    return pairs;
}

/** Collects trace lines while a test runs. */
struct TraceRecorder
{
    // Routes every trace line into lines for this object's lifetime; the destructor clears the
    // sink so it never appends to a destroyed vector.
    TraceRecorder()
    {
        setTraceSink ([this] (const std::string& line)
                      { lines.push_back (line); });
    }
    ~TraceRecorder() { setTraceSink (nullptr); }

    std::vector<std::string> lines;
};
}

TEST (AaxDescription, RegistersTheEffectItsNamesAndThePackage)
{
    FakeHost host;
    CountingProcessorFactory processors;
    const auto registration = registerWith (host, processors.factory());

    ASSERT_EQ (registration.result, aaxSuccess);
    auto& collection = host.lastCollection();
    // The definition handed back is the collection the host made.
    EXPECT_EQ (registration.definition, static_cast<void*> (&collection));
    EXPECT_EQ (processors.made, 1);

    ASSERT_EQ (collection.askedFeatures.size(), 1u);
    EXPECT_EQ (collection.askedFeatures[0], stemFormatFeature);

    // These are the collection's calls in their exact order, with QueryInterface last, after the
    // package is described.
    const std::vector<std::string> expectedCalls {
        "NewDescriptor",
        "AddEffect com.QLM.LumoraRC",
        "SetManufacturerName Quellmar",
        "AddPackageName LumoraRC",
        "AddPackageName LumoraRC",
        "SetPackageVersion 66820",
        "QueryInterface",
    };
    EXPECT_EQ (collection.calls, expectedCalls);

    const auto& effect = *collection.addedEffect();
    // Only the first four effect calls are fixed: its name, a category, and two process-procedure
    // pointers.
    const std::vector<std::string> effectStart { "AddName LumoraRC", "AddCategory 1024", "AddProcPtr 0", "AddProcPtr 1" };
    ASSERT_GE (effect.calls.size(), effectStart.size());
    EXPECT_EQ (std::vector<std::string> (effect.calls.begin(), effect.calls.begin() + 4), effectStart);
    EXPECT_EQ (effect.names, std::vector<std::string> { "LumoraRC" });
}

TEST (AaxDescription, DescribesEveryComponentWithThePropertiesInOrder)
{
    FakeHost host;
    ASSERT_EQ (registerWith (host).result, aaxSuccess);
    const auto& effect = *host.lastCollection().addedEffect();
    ASSERT_FALSE (effect.components.empty());

    // Every component gets the same calls in the same order, ending with its property map and
    // process procedure.
    const std::vector<std::string> expectedCalls {
        "AddAudioIn 0",
        "AddAudioOut 1",
        "AddAudioBufferLength 2",
        "AddDataInPort 3 4",
        "AddPrivateData 4 8",
        "AddPrivateData 5 4",
        "NewPropertyMap",
        "AddProcessProc",
    };

    for (const auto* component : effect.components)
    {
        EXPECT_EQ (component->calls, expectedCalls);
        ASSERT_NE (component->processProperties, nullptr);

        const auto& properties = component->processProperties->properties;
        std::vector<std::uint32_t> ids;
        for (const auto& [id, value] : properties)
            ids.push_back (id);

        // Manufacturer, product, bypass, stems, plug-in IDs, multi-mono, transport; no side chain.
        EXPECT_EQ (ids, (std::vector<std::uint32_t> { 11, 12, 60, 51, 52, 13, 14, 304, 309 }));
        // Properties are id and value pairs in the order they were set. The manufacturer and
        // product are four-character codes, and bypass, multi-mono and transport are each set to
        // 1.
        EXPECT_EQ (properties[0].second, fourCharCode ("Manu"));
        EXPECT_EQ (properties[1].second, fourCharCode ("QVTX"));
        EXPECT_EQ (properties[2].second, 1);
        EXPECT_EQ (properties[7].second, 1);
        EXPECT_EQ (properties[8].second, 1);
    }
}

// Whenever the host gives no usable stem answers, one component is made for each input and output
// pair of those formats: 13 × 13 = 169.
TEST (AaxDescription, GivesAHostWithoutStemInformationEveryPairUpTo71Dts)
{
    // No feature at all, another support level, or no answers: the first 13 formats count.
    FakeStemFormatSupport supportedOutright;
    supportedOutright.level = AaxSupportLevel::supported;
    FakeStemFormatSupport noAnswers;
    noAnswers.withProperties = false;

    // These are four ways a host can leave the stem question unanswered, each applied to a fresh
    // FakeCollection before registration.
    const std::pair<const char*, std::function<void (FakeCollection&)>> hosts[] {
        { "no description host", [] (FakeCollection& c)
          { c.hasDescriptionHost = false; } },
        { "no stem-format feature", [] (FakeCollection&) {} },
        { "support level without properties", [=] (FakeCollection& c)
          { c.stemFormats = supportedOutright; } },
        { "per-property level without answers", [=] (FakeCollection& c)
          { c.stemFormats = noAnswers; } },
    };

    for (const auto& [name, prepare] : hosts)
    {
        SCOPED_TRACE (name);
        FakeHost host;
        host.prepare = prepare;
        ASSERT_EQ (registerWith (host).result, aaxSuccess);

        const auto pairs = stemPairs (host.lastCollection());
        ASSERT_EQ (pairs.size(), 169u);

        std::set<std::int32_t> formats;
        for (const auto& [in, out] : pairs)
        {
            formats.insert (in);
            formats.insert (out);
        }
        // Both ends together use exactly 13 formats, with 7.1 DTS among them and 7.0.2 not; the
        // first component is mono in and mono out.
        EXPECT_EQ (formats.size(), 13u);
        EXPECT_EQ (formats.count (static_cast<std::int32_t> (stemFormat::sevenPointOneDts)), 1u);
        EXPECT_EQ (formats.count (static_cast<std::int32_t> (stemFormat::sevenPointZeroPointTwo)), 0u);
        EXPECT_EQ (pairs.front(), std::make_pair (static_cast<std::int32_t> (stemFormat::mono), static_cast<std::int32_t> (stemFormat::mono)));
    }
}

TEST (AaxDescription, GivesAMonoAndStereoHostFourComponentsWithTheirPlugInIds)
{
    // Every format in the table is answered as unsupported, then mono and stereo as supported.
    // That leaves 2 × 2 = 4 components, with the input varying slowest: mono-mono, mono-stereo,
    // stereo-mono, stereo-stereo.
    FakeStemFormatSupport support;
    for (const auto& entry : stemFormatTable())
        support.answers[entry.format] = static_cast<std::int32_t> (AaxSupportLevel::unsupported);
    support.answers[stemFormat::mono] = static_cast<std::int32_t> (AaxSupportLevel::supported);
    support.answers[stemFormat::stereo] = static_cast<std::int32_t> (AaxSupportLevel::supported);

    FakeHost host;
    host.prepare = [&] (FakeCollection& c)
    { c.stemFormats = support; };
    ASSERT_EQ (registerWith (host).result, aaxSuccess);

    struct Expected
    {
        AaxStemFormat in, out;
        const char* native;
        const char* audioSuite;
    };
    const Expected expected[] {
        { stemFormat::mono, stemFormat::mono, "jcbb", "jybb" },
        { stemFormat::mono, stemFormat::stereo, "jcbc", "jybc" },
        { stemFormat::stereo, stemFormat::mono, "jccb", "jycb" },
        { stemFormat::stereo, stemFormat::stereo, "jccc", "jycc" },
    };

    const auto& components = host.lastCollection().addedEffect()->components;
    ASSERT_EQ (components.size(), std::size (expected));
    for (size_t i = 0; i < components.size(); ++i)
    {
        SCOPED_TRACE (expected[i].native);
        EXPECT_EQ (components[i]->property (AaxProperty::inputStemFormat), static_cast<std::int32_t> (expected[i].in));
        EXPECT_EQ (components[i]->property (AaxProperty::outputStemFormat), static_cast<std::int32_t> (expected[i].out));
        char native[5] {}, audioSuite[5] {};
        const auto nativeId = components[i]->property (AaxProperty::plugInIdNative).value_or (0);
        const auto audioSuiteId = components[i]->property (AaxProperty::plugInIdAudioSuite).value_or (0);
        // Unpacks each ID top byte first, the reverse of fourCharCode, into a zero-terminated
        // four-character string.
        for (int c = 0; c < 4; ++c)
        {
            native[c] = static_cast<char> (static_cast<std::uint32_t> (nativeId) >> (24 - 8 * c));
            audioSuite[c] = static_cast<char> (static_cast<std::uint32_t> (audioSuiteId) >> (24 - 8 * c));
        }
        EXPECT_STREQ (native, expected[i].native);
        EXPECT_STREQ (audioSuite, expected[i].audioSuite);
    }
}

// hostSupportsStemFormat answers first-order ambisonics from the second-order entry, so it is
// supported here though its own answer says unsupported. Without feature information it falls back
// to a default set that holds 7.1 DTS but neither first-order ambisonics nor 7.1.2.
TEST (AaxDescription, AsksForFirstOrderAmbisonicsAsSecondOrder)
{
    const auto first = stemFormat::ambisonicsFirstOrder;
    FakeStemFormatSupport secondOrderOnly;
    secondOrderOnly.answers[stemFormat::ambisonicsSecondOrder] = static_cast<std::int32_t> (AaxSupportLevel::supported);
    secondOrderOnly.answers[first] = static_cast<std::int32_t> (AaxSupportLevel::unsupported);

    FakeCollection collection;
    collection.stemFormats = secondOrderOnly;
    // Fetches the stem-format feature's information from the fake's description host.
    const auto info = static_cast<const AaxDescriptionHost*> (collection.DescriptionHost())->AcquireFeatureProperties (stemFormatFeature);

    EXPECT_TRUE (hostSupportsStemFormat (first, info.get()));
    EXPECT_TRUE (hostSupportsStemFormat (stemFormat::ambisonicsSecondOrder, info.get()));
    EXPECT_FALSE (hostSupportsStemFormat (first, nullptr));
    EXPECT_TRUE (hostSupportsStemFormat (stemFormat::sevenPointOneDts, nullptr));
    EXPECT_FALSE (hostSupportsStemFormat (stemFormat::sevenPointOnePointTwo, nullptr));
}

TEST (AaxDescription, RegisteringTwiceMakesTwoProcessorsAndTheSameIds)
{
    FakeHost host;
    CountingProcessorFactory processors;
    ASSERT_EQ (registerWith (host, processors.factory()).result, aaxSuccess);
    ASSERT_EQ (registerWith (host, processors.factory()).result, aaxSuccess);

    // Each registration calls the factory once and gets a collection of its own.
    EXPECT_EQ (processors.made, 2);
    ASSERT_EQ (host.collections.size(), 2u);

    const auto ids = [] (const FakeCollection& c)
    {
        std::vector<std::int32_t> out;
        for (const auto* component : c.addedEffect()->components)
            out.push_back (component->property (AaxProperty::plugInIdNative).value_or (0));
        return out;
    };
    // Both registrations give their components the same native IDs in the same order.
    EXPECT_EQ (ids (*host.collections[0]), ids (*host.collections[1]));
}

TEST (AaxDescription, EndsEveryFailureInItsResultCodeAndTrace)
{
    struct Case
    {
        const char* name;
        std::function<void (FakeHost&)> prepare;
        ProcessorFactory factory;
        AaxResult expected;
        std::vector<std::string> trace;
    };

    // A missing collection, descriptor or plug-in definition ends in aaxErrorNullObject with no
    // trace, and a failing kit call returns its own code, -20001 here. Anything thrown from the
    // processor factory ends in aaxErrorUnknownException, with the exception's message in the
    // trace, or "unknown" for a thrown int.
    const Case cases[] {
        { "no collection", [] (FakeHost& h)
          { h.hasCollection = false; },
          createAaxProcessor,
          aaxErrorNullObject,
          {} },
        { "no descriptor", [] (FakeHost& h)
          { h.prepare = [] (FakeCollection& c)
            { c.makesDescriptors = false; }; },
          createAaxProcessor,
          aaxErrorNullObject,
          {} },
        { "no plug-in definition", [] (FakeHost& h)
          { h.prepare = [] (FakeCollection& c)
            { c.offersDefinition = false; }; },
          createAaxProcessor,
          aaxErrorNullObject,
          {} },
        { "a call into the kit fails", [] (FakeHost& h)
          { h.prepare = [] (FakeCollection& c)
            { c.propertyResult = -20001; }; },
          createAaxProcessor,
          -20001,
          { "AAXRegisterPlugin exception caught: AAX error -20001" } },
        { "the processor throws", {}, []() -> std::unique_ptr<juce::AudioProcessor>
          { throw std::runtime_error ("no memory"); },
          aaxErrorUnknownException,
          { "AAXRegisterPlugin exception caught: no memory" } },
        { "something unknown is thrown", {}, []() -> std::unique_ptr<juce::AudioProcessor>
          { throw 42; },
          aaxErrorUnknownException,
          { "AAXRegisterPlugin exception caught: unknown" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TraceRecorder trace;
        FakeHost host;
        // The exception cases leave prepare empty, so calling it unchecked would throw
        // std::bad_function_call.
        if (c.prepare)
            c.prepare (host);

        const auto registration = registerWith (host, c.factory);
        EXPECT_EQ (registration.result, c.expected);
        // Every failure leaves the definition pointer null.
        EXPECT_EQ (registration.definition, nullptr);
        EXPECT_EQ (trace.lines, c.trace);

        if (! host.collections.empty())
        {
            const auto& calls = host.lastCollection().calls;
            // AddEffect reaches the collection only when the plug-in definition is what's missing;
            // every other failure that had a collection stops before the effect is added.
            EXPECT_EQ (std::count (calls.begin(), calls.end(), "AddEffect com.QLM.LumoraRC"), c.expected == aaxErrorNullObject && std::string (c.name) == "no plug-in definition" ? 1 : 0);
        }
    }
}
