#pragma once
// The AAX deliverable's own SDK-free layer: the few interfaces of the host and of the kit's
// collection that the plug-in's description uses, written from what the description needs of them,
// with the kit's numeric values. A build against the real kit replaces these with the kit's types;
// until then the deliverable is not binary-compatible with a real AAX host.

#include <cstdint>
#include <memory>

namespace lumora::aax
{
using AaxResult = std::int32_t;

constexpr AaxResult aaxSuccess = 0;
constexpr AaxResult aaxErrorNullObject = -20004;
constexpr AaxResult aaxErrorUnknownException = -20042;

/** A stem format: layout index in the upper 16 bits, channel count in the lower 16. */
using AaxStemFormat = std::uint32_t;

namespace stemFormat
{
    constexpr AaxStemFormat mono = 0x1;
    constexpr AaxStemFormat stereo = 0x10002;
    constexpr AaxStemFormat lcr = 0x20003;
    constexpr AaxStemFormat lcrs = 0x30004;
    constexpr AaxStemFormat quad = 0x40004;
    constexpr AaxStemFormat fivePointZero = 0x50005;
    constexpr AaxStemFormat fivePointOne = 0x60006;
    constexpr AaxStemFormat sixPointZero = 0x70006;
    constexpr AaxStemFormat sixPointOne = 0x80007;
    constexpr AaxStemFormat sevenPointZeroSdds = 0x90007;
    constexpr AaxStemFormat sevenPointOneSdds = 0xA0008;
    constexpr AaxStemFormat sevenPointZeroDts = 0xB0007;
    constexpr AaxStemFormat sevenPointOneDts = 0xC0008;
    constexpr AaxStemFormat sevenPointZeroPointTwo = 0x140009;
    constexpr AaxStemFormat sevenPointOnePointTwo = 0xD000A;
    constexpr AaxStemFormat ambisonicsFirstOrder = 0xE0004;
    constexpr AaxStemFormat ambisonicsSecondOrder = 0x120009;
    constexpr AaxStemFormat ambisonicsThirdOrder = 0x130010;
    constexpr AaxStemFormat none = 0xFF9C0000;
}

/** Property identifiers of a component description. */
enum class AaxProperty : std::uint32_t
{
    manufacturerId = 11,
    productId = 12,
    plugInIdNative = 13,
    plugInIdAudioSuite = 14,
    inputStemFormat = 51,
    outputStemFormat = 52,
    canBypass = 60,
    sideChainStemFormat = 116,
    multiMonoSupport = 304,
    usesTransport = 309,
};

/** The effect category of this plug-in: the kit's hardware-generator category. */
constexpr std::uint32_t categoryHardwareGenerators = 0x400;

/** How a host supports a feature. */
enum class AaxSupportLevel : std::int32_t
{
    uninitialised = 0,
    unsupported = 1,
    supported = 2,
    disabled = 3,
    byProperty = 4,
};

/** The plug-in's procedures that a description registers, besides the processing procedure. */
enum class AaxProcPtrId : std::int32_t
{
    effectGui = 0,
    effectParameters = 1,
};

/** A procedure registered by an effect: it makes one of the plug-in's objects. */
using AaxProcedure = void* (*) ();

/** The fields of the processing context that each component's ports and private data occupy. */
enum class AaxField : std::uint32_t
{
    inputChannels = 0,
    outputChannels,
    bufferSize,
    bypass,
    pluginInstance,
    preparedFlag,
};

struct AaxUid
{
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];

    friend bool operator== (const AaxUid&, const AaxUid&) = default;
};

/** The host feature that says which stem formats it supports. */
constexpr AaxUid stemFormatFeature { 0x729DD3E6, 0xD3DC, 0x484C, { 0x91, 0x69, 0xF0, 0x64, 0xA0, 0x12, 0x60, 0x1D } };

/** The interface under which a collection hands its plug-in definition to the host. */
constexpr AaxUid plugInDefinitionInterface { 0x00EEF015, 0x7FD0, 0x11D6, { 0x84, 0x85, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24 } };

class AaxPropertyMap
{
public:
    virtual ~AaxPropertyMap() = default;
    virtual AaxResult AddProperty (AaxProperty id, std::int32_t value) = 0;
    /** True when the map holds a value for the property; the value is written then. */
    virtual bool GetProperty (std::uint32_t id, std::int32_t& value) const = 0;
};

/** What a host tells about one feature. */
class AaxFeatureInfo
{
public:
    virtual ~AaxFeatureInfo() = default;
    virtual AaxResult SupportLevel (AaxSupportLevel& level) const = 0;
    /** The feature's per-property answers; null when the host gives none. */
    virtual std::unique_ptr<const AaxPropertyMap> AcquireProperties() const = 0;
};

/** The host's side of a description: its feature information. */
class AaxDescriptionHost
{
public:
    virtual ~AaxDescriptionHost() = default;
    /** Null when the host knows nothing of the feature. */
    virtual std::unique_ptr<const AaxFeatureInfo> AcquireFeatureProperties (const AaxUid& feature) const = 0;
};

/** One processing component of an effect: its ports, private data and properties. The property
    maps it makes stay its own. */
class AaxComponentDescriptor
{
public:
    virtual ~AaxComponentDescriptor() = default;
    virtual AaxResult AddAudioIn (AaxField field) = 0;
    virtual AaxResult AddAudioOut (AaxField field) = 0;
    virtual AaxResult AddAudioBufferLength (AaxField field) = 0;
    virtual AaxResult AddDataInPort (AaxField field, std::uint32_t packetSize) = 0;
    virtual AaxResult AddPrivateData (AaxField field, std::uint32_t dataSize) = 0;
    virtual AaxPropertyMap* NewPropertyMap() = 0;
    virtual AaxResult AddProcessProc (AaxPropertyMap* properties) = 0;
};

/** One effect. The component descriptors it makes stay its own. */
class AaxEffectDescriptor
{
public:
    virtual ~AaxEffectDescriptor() = default;
    virtual AaxComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AaxResult AddComponent (AaxComponentDescriptor* component) = 0;
    virtual AaxResult AddName (const char* name) = 0;
    virtual AaxResult AddCategory (std::uint32_t category) = 0;
    virtual AaxResult AddProcPtr (AaxProcedure procedure, AaxProcPtrId id) = 0;
};

/** The collection that a registration fills. The effect descriptors it makes stay its own. */
class AaxCollection
{
public:
    virtual ~AaxCollection() = default;
    virtual AaxEffectDescriptor* NewDescriptor() = 0;
    virtual AaxResult AddEffect (const char* effectId, AaxEffectDescriptor* effect) = 0;
    virtual AaxResult SetManufacturerName (const char* name) = 0;
    virtual AaxResult AddPackageName (const char* name) = 0;
    virtual AaxResult SetPackageVersion (std::uint32_t version) = 0;
    /** Null when the host offers no description services. */
    virtual const AaxDescriptionHost* DescriptionHost() const = 0;
    /** The collection under the given interface (the plug-in definition), or null. */
    virtual void* QueryInterface (const AaxUid& interfaceId) = 0;
};

/** The host's base interface, through which the collection is made. */
class AaxHost
{
public:
    virtual ~AaxHost() = default;
    /** A collection over this host that lives as long as the host; null when it has none. */
    virtual AaxCollection* CreateCollection() = 0;
};

// The seven entry points of the deliverable, over the layer's own types.
extern "C"
{
    using ACFGetSDKVersionFunction = AaxResult (*) (std::uint64_t* version);
    using ACFStartupFunction = AaxResult (*) (AaxHost* host);
    using ACFShutdownFunction = AaxResult (*) (AaxHost* host);
    using ACFCanUnloadNowFunction = AaxResult (*) (AaxHost* host);
    using ACFGetClassFactoryFunction = AaxResult (*) (AaxHost* host, const AaxUid* classId, const AaxUid* interfaceId, void** factory);
    using ACFRegisterComponentFunction = AaxResult (*) (AaxHost* host, std::uint32_t index, void** componentDefinition);
    using ACFRegisterPluginFunction = AaxResult (*) (AaxHost* host, void** plugInDefinition);
}

/** The kit version the layer follows, as ACFGetSDKVersion reports it: major, minor, patch in the
    upper, middle and lower 16 bits of the low 48. */
constexpr std::uint64_t sdkVersion = (std::uint64_t (2) << 32) | (std::uint64_t (4) << 16) | 0;
}
