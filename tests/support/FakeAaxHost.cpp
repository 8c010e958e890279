/*
 * Fake AAX host objects for tests: most methods append a text line for the call to a calls list
 * and return success, so tests can check which description calls came and in what order. FakeHost
 * makes FakeCollections and hands each to an optional prepare callback. A collection makes
 * FakeEffects, an effect makes FakeComponents, and a component makes FakePropertyMaps. Each owner
 * holds what it made through unique_ptr and hands out raw pointers. The propertyResult set on an
 * owner is copied down to each object it makes, so a test can make AddProperty fail deep in the
 * tree.
 */
#include "FakeAaxHost.h"

namespace lumora::test
{
using namespace aax;

// Keeps pairs in insertion order, duplicates included, and returns whatever addResult the test
// set, so a failing property is still stored.
AaxResult FakePropertyMap::AddProperty (AaxProperty id, std::int32_t value)
{
    properties.emplace_back (static_cast<std::uint32_t> (id), value);
    return addResult;
}

// A linear search that returns the first pair with the id, so a later duplicate never shadows it;
// value is left untouched when nothing matches.
bool FakePropertyMap::GetProperty (std::uint32_t id, std::int32_t& value) const
{
    for (const auto& [key, stored] : properties)
        if (key == id)
        {
            value = stored;
            return true;
        }
    return false;
}

AaxResult FakeComponent::AddAudioIn (AaxField field)
{
    calls.push_back ("AddAudioIn " + std::to_string (static_cast<int> (field)));
    return aaxSuccess;
}

AaxResult FakeComponent::AddAudioOut (AaxField field)
{
    calls.push_back ("AddAudioOut " + std::to_string (static_cast<int> (field)));
    return aaxSuccess;
}

AaxResult FakeComponent::AddAudioBufferLength (AaxField field)
{
    calls.push_back ("AddAudioBufferLength " + std::to_string (static_cast<int> (field)));
    return aaxSuccess;
}

AaxResult FakeComponent::AddDataInPort (AaxField field, std::uint32_t packetSize)
{
    calls.push_back ("AddDataInPort " + std::to_string (static_cast<int> (field)) + " " + std::to_string (packetSize));
    return aaxSuccess;
}

AaxResult FakeComponent::AddPrivateData (AaxField field, std::uint32_t dataSize)
{
    calls.push_back ("AddPrivateData " + std::to_string (static_cast<int> (field)) + " " + std::to_string (dataSize));
    return aaxSuccess;
}

AaxPropertyMap* FakeComponent::NewPropertyMap()
{
    calls.push_back ("NewPropertyMap");
    // The component owns every map, so the returned pointer stays valid as long as the component
    // does.
    maps.push_back (std::make_unique<FakePropertyMap>());
    maps.back()->addResult = propertyResult;
    return maps.back().get();
}

AaxResult FakeComponent::AddProcessProc (AaxPropertyMap* properties)
{
    calls.push_back ("AddProcessProc");
    // Only a map made by this component is taken; a foreign or null pointer leaves
    // processProperties unchanged. With two maps made and the second passed in, property() then
    // reads from the second.
    for (const auto& map : maps)
        if (map.get() == properties)
            processProperties = map.get();
    return aaxSuccess;
}

std::optional<std::int32_t> FakeComponent::property (AaxProperty id) const
{
    std::int32_t value = 0;
    // Nothing when no process procedure was added or the id was never stored in its map.
    if (processProperties != nullptr && processProperties->GetProperty (static_cast<std::uint32_t> (id), value))
        return value;
    return std::nullopt;
}

AaxComponentDescriptor* FakeEffect::NewComponentDescriptor()
{
    // Not recorded in calls; the descriptor counts only once AddComponent is given it.
    made.push_back (std::make_unique<FakeComponent>());
    made.back()->propertyResult = propertyResult;
    return made.back().get();
}

AaxResult FakeEffect::AddComponent (AaxComponentDescriptor* component)
{
    calls.push_back ("AddComponent");
    // Pointers this effect did not make are ignored, though the call is still recorded.
    for (const auto& candidate : made)
        if (candidate.get() == component)
            components.push_back (candidate.get());
    return aaxSuccess;
}

AaxResult FakeEffect::AddName (const char* name)
{
    calls.push_back (std::string ("AddName ") + name);
    names.emplace_back (name);
    return aaxSuccess;
}

AaxResult FakeEffect::AddCategory (std::uint32_t category)
{
    calls.push_back ("AddCategory " + std::to_string (category));
    return aaxSuccess;
}

AaxResult FakeEffect::AddProcPtr (AaxProcedure procedure, AaxProcPtrId id)
{
    // The record ends in " null" when no procedure was given.
    calls.push_back ("AddProcPtr " + std::to_string (static_cast<int> (id)) + (procedure != nullptr ? "" : " null"));
    return aaxSuccess;
}

AaxEffectDescriptor* FakeCollection::NewDescriptor()
{
    calls.push_back ("NewDescriptor");
    // With makesDescriptors off, the request is still logged but answered with null.
    if (! makesDescriptors)
        return nullptr;
    effects.push_back (std::make_unique<FakeEffect>());
    effects.back()->propertyResult = propertyResult;
    return effects.back().get();
}

AaxResult FakeCollection::AddEffect (const char* effectId, AaxEffectDescriptor*)
{
    calls.push_back (std::string ("AddEffect ") + effectId);
    return aaxSuccess;
}

AaxResult FakeCollection::SetManufacturerName (const char* name)
{
    calls.push_back (std::string ("SetManufacturerName ") + name);
    return aaxSuccess;
}

AaxResult FakeCollection::AddPackageName (const char* name)
{
    calls.push_back (std::string ("AddPackageName ") + name);
    return aaxSuccess;
}

AaxResult FakeCollection::SetPackageVersion (std::uint32_t version)
{
    calls.push_back ("SetPackageVersion " + std::to_string (version));
    return aaxSuccess;
}

const AaxDescriptionHost* FakeCollection::DescriptionHost() const
{
    return hasDescriptionHost ? this : nullptr;
}

void* FakeCollection::QueryInterface (const AaxUid& interfaceId)
{
    calls.push_back ("QueryInterface");
    // Answers with itself only for plugInDefinitionInterface and only when offersDefinition is
    // set.
    return offersDefinition && interfaceId == plugInDefinitionInterface ? this : nullptr;
}

const FakeEffect* FakeCollection::addedEffect() const
{
    // The most recently made effect, whether or not it was ever passed to AddEffect.
    return effects.empty() ? nullptr : effects.back().get();
}

namespace
{
    class FakeFeatureInfo : public AaxFeatureInfo
    {
    public:
        // Holds its own copy of the test's answers, taken from the collection's stemFormats.
        explicit FakeFeatureInfo (FakeStemFormatSupport supportIn)
            : support (std::move (supportIn)) {}

        AaxResult SupportLevel (AaxSupportLevel& level) const override
        {
            level = support.level;
            return aaxSuccess;
        }

        std::unique_ptr<const AaxPropertyMap> AcquireProperties() const override
        {
            // Without withProperties the feature reports a support level but no property map.
            if (! support.withProperties)
                return nullptr;
            auto map = std::make_unique<FakePropertyMap>();
            for (const auto& [format, answer] : support.answers)
                map->properties.emplace_back (format, answer);
            return map;
        }

    private:
        FakeStemFormatSupport support;
    };
}

std::unique_ptr<const AaxFeatureInfo> FakeCollection::AcquireFeatureProperties (const AaxUid& feature) const
{
    // Every feature asked about is remembered, known or not, so tests can check which features
    // were queried.
    askedFeatures.push_back (feature);
    // Null unless the test set stemFormats and the feature is stemFormatFeature.
    if (! stemFormats.has_value() || ! (feature == stemFormatFeature))
        return nullptr;
    return std::make_unique<FakeFeatureInfo> (*stemFormats);
}

AaxCollection* FakeHost::CreateCollection()
{
    if (! hasCollection)
        return nullptr;
    collections.push_back (std::make_unique<FakeCollection>());
    // prepare runs before the pointer is returned, so flags such as makesDescriptors are in place
    // before the first call reaches the collection.
    if (prepare)
        prepare (*collections.back());
    return collections.back().get();
}
}
