/*
 * Test doubles for the AAX host interfaces, nested as the host shapes them: a FakeHost hands out
 * FakeCollections, a collection hands out FakeEffects, an effect hands out FakeComponents, and a
 * component hands out FakePropertyMaps. Each level keeps what it made in a vector of unique_ptr,
 * so the raw pointers it returns stay valid while the parent lives. A test sets the public result,
 * switch and stem-format fields before the description code runs, then reads the recorded calls,
 * names, components and properties afterwards.
 */
#pragma once

#include "aax/AaxInterfaces.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumora::test
{
/** A property map that keeps its properties in the order they were added. */
class FakePropertyMap : public aax::AaxPropertyMap
{
public:
    aax::AaxResult AddProperty (aax::AaxProperty id, std::int32_t value) override;
    bool GetProperty (std::uint32_t id, std::int32_t& value) const override;

    /* A vector, so the order of addition is kept and an id added twice appears twice; ids are
       stored as raw uint32 values, the type GetProperty looks them up by. */
    std::vector<std::pair<std::uint32_t, std::int32_t>> properties;
    aax::AaxResult addResult = aax::aaxSuccess;
};

class FakeComponent : public aax::AaxComponentDescriptor
{
public:
    aax::AaxResult AddAudioIn (aax::AaxField field) override;
    aax::AaxResult AddAudioOut (aax::AaxField field) override;
    aax::AaxResult AddAudioBufferLength (aax::AaxField field) override;
    aax::AaxResult AddDataInPort (aax::AaxField field, std::uint32_t packetSize) override;
    aax::AaxResult AddPrivateData (aax::AaxField field, std::uint32_t dataSize) override;
    aax::AaxPropertyMap* NewPropertyMap() override;
    aax::AaxResult AddProcessProc (aax::AaxPropertyMap* properties) override;

    std::vector<std::string> calls;
    /* Holds the maps as unique_ptr, so a map pointer handed to the description code outlives the
       call that made it for as long as this component exists. */
    std::vector<std::unique_ptr<FakePropertyMap>> maps;
    /* Non-owning and null by default. */
    const FakePropertyMap* processProperties = nullptr;
    aax::AaxResult propertyResult = aax::aaxSuccess;

    /** The value of one property of the processing procedure. */
    std::optional<std::int32_t> property (aax::AaxProperty id) const;
};

class FakeEffect : public aax::AaxEffectDescriptor
{
public:
    aax::AaxComponentDescriptor* NewComponentDescriptor() override;
    aax::AaxResult AddComponent (aax::AaxComponentDescriptor* component) override;
    aax::AaxResult AddName (const char* name) override;
    aax::AaxResult AddCategory (std::uint32_t category) override;
    aax::AaxResult AddProcPtr (aax::AaxProcedure procedure, aax::AaxProcPtrId id) override;

    std::vector<std::string> calls;
    /* Owns the components this effect created; the components vector below holds only const views
       and owns nothing. */
    std::vector<std::unique_ptr<FakeComponent>> made;
    std::vector<const FakeComponent*> components;
    std::vector<std::string> names;
    aax::AaxResult propertyResult = aax::aaxSuccess;
};

/** What a host says about stem formats: nothing, a support level, and per-format answers. */
struct FakeStemFormatSupport
{
    aax::AaxSupportLevel level = aax::AaxSupportLevel::byProperty;
    std::map<std::uint32_t, std::int32_t> answers;
    bool withProperties = true;
};

class FakeCollection : public aax::AaxCollection, private aax::AaxDescriptionHost
{
public:
    aax::AaxEffectDescriptor* NewDescriptor() override;
    aax::AaxResult AddEffect (const char* effectId, aax::AaxEffectDescriptor* effect) override;
    aax::AaxResult SetManufacturerName (const char* name) override;
    aax::AaxResult AddPackageName (const char* name) override;
    aax::AaxResult SetPackageVersion (std::uint32_t version) override;
    const aax::AaxDescriptionHost* DescriptionHost() const override;
    void* QueryInterface (const aax::AaxUid& interfaceId) override;

    std::vector<std::string> calls;
    std::vector<std::unique_ptr<FakeEffect>> effects;
    /* An empty optional stands for a host that gives no stem-format information at all, unlike a
       present value whose answers map is empty. */
    std::optional<FakeStemFormatSupport> stemFormats;
    bool hasDescriptionHost = true;
    bool makesDescriptors = true;
    bool offersDefinition = true;
    aax::AaxResult propertyResult = aax::aaxSuccess;
    /* Marked mutable so the const AcquireFeatureProperties can still append each feature id it is
       asked about. */
    mutable std::vector<aax::AaxUid> askedFeatures;

    const FakeEffect* addedEffect() const;

private:
    std::unique_ptr<const aax::AaxFeatureInfo> AcquireFeatureProperties (const aax::AaxUid& feature) const override;
};

/** A host whose every registration fills a fresh collection that it keeps. */
class FakeHost : public aax::AaxHost
{
public:
    aax::AaxCollection* CreateCollection() override;

    /* Dereferences back() without a check, so it needs at least one collection stored; on an empty
       vector the behaviour is undefined. */
    FakeCollection& lastCollection() { return *collections.back(); }

    /* Owns every collection, so references returned by lastCollection stay valid until this host
       is destroyed. */
    std::vector<std::unique_ptr<FakeCollection>> collections;
    std::function<void (FakeCollection&)> prepare;
    bool hasCollection = true;
};
}
