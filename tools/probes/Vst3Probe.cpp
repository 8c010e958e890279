// vst3_probe: a tiny VST3 host written on the SDK's interfaces alone. It loads the built module and
// checks the identity it reports (factory information, classes, identifiers, the compatibility
// answer) and how its component saves and restores state.
//
//   vst3_probe <path to LumoraRC.so inside the bundle>
//
// It constructs processors, so it runs only under tools/netns/run-in-netns.sh.

#include "NetworkIsolation.h"
#include "ProbeReport.h"
#include "vst3/PluginCompatibility.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// DEF_CLASS_IID gives each interface's identifier its storage in this program, which FUnknownPtr
// and createInstance read through ::iid.
DEF_CLASS_IID (Steinberg::Vst::IComponent)
DEF_CLASS_IID (Steinberg::Vst::IEditController)
DEF_CLASS_IID (Steinberg::Vst::IConnectionPoint)
DEF_CLASS_IID (Steinberg::Vst::IUnitInfo)
DEF_CLASS_IID (lumora::vst3::IPluginCompatibility)

namespace
{
using namespace Steinberg;
using lumora::probes::fourCharCode;
using lumora::probes::identifierText;
using lumora::probes::ProbeReport;
using Bytes = std::vector<unsigned char>;

// The three class identifiers as the 32-digit text that identifierText produces, compared and
// parsed in that form.
const std::string componentId = "565354515654586C756D6F7261726300";
const std::string controllerId = "565345515654586C756D6F7261726300";
const std::string compatibilityId = "ABCDEF01C0DEF00D4D616E7551565458";

/** A growable memory stream, as hosts hand them to getState and setState. */
class MemoryStream : public IBStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream (Bytes content)
        : data (std::move (content)) {}
    virtual ~MemoryStream() = default;

    // Answers IBStream and FUnknown only; every successful answer adds a reference, as these
    // queries must.
    tresult PLUGIN_API queryInterface (const TUID targetIid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (targetIid, IBStream::iid) || FUnknownPrivate::iidEqual (targetIid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IBStream*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override { return --references; } // lives on the probe's stack

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // available goes negative once a seek has moved past the end; the count is clamped to
        // between 0 and available, so a read there copies nothing, still returns kResultOk and
        // reports 0 bytes.
        const auto available = static_cast<int64> (data.size()) - position;
        const auto count = static_cast<int32> (std::max<int64> (0, std::min<int64> (numBytes, available)));
        if (count > 0)
            std::memcpy (buffer, data.data() + position, static_cast<size_t> (count));
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        // A negative count is refused. A write at a position past the end grows the vector, and
        // resize zero-fills the gap.
        if (numBytes < 0)
            return kInvalidArgument;
        const auto end = static_cast<size_t> (position) + static_cast<size_t> (numBytes);
        if (data.size() < end)
            data.resize (end);
        std::memcpy (data.data() + position, buffer, static_cast<size_t> (numBytes));
        position = static_cast<int64> (end);
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // Any mode other than set and current is taken as relative to the end. A target below 0 is
        // refused and leaves the position unchanged; a target past the end is allowed.
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position
                                                                      : static_cast<int64> (data.size());
        if (base + pos < 0)
            return kResultFalse;
        position = base + pos;
        if (result != nullptr)
            *result = position;
        return kResultTrue;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultTrue;
    }

    // All bytes written so far, wherever the position now is.
    const Bytes& bytes() const noexcept { return data; }

private:
    Bytes data;
    int64 position = 0;
    // Counts references only; reaching zero destroys nothing, since the stream belongs to the
    // function that created it.
    std::atomic<uint32> references { 1 };
};

/** A memory stream that tells its size as the host claims it, which need not be the truth. */
class SizedMemoryStream : public MemoryStream, public ISizeableStream
{
public:
    // claimedSize is kept apart from the content, so the stream can report a size that differs
    // from what read delivers.
    SizedMemoryStream (Bytes content, int64 claimedSize)
        : MemoryStream (std::move (content)), claimed (claimedSize) {}

    // Adds ISizeableStream to the interfaces MemoryStream answers.
    tresult PLUGIN_API queryInterface (const TUID targetIid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (targetIid, ISizeableStream::iid))
        {
            addRef();
            *obj = static_cast<ISizeableStream*> (this);
            return kResultOk;
        }
        return MemoryStream::queryInterface (targetIid, obj);
    }

    // Both bases declare addRef and release; these forward to the single counter in MemoryStream.
    uint32 PLUGIN_API addRef() override { return MemoryStream::addRef(); }
    uint32 PLUGIN_API release() override { return MemoryStream::release(); }

    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = claimed;
        return kResultOk;
    }

    // The size cannot be changed.
    tresult PLUGIN_API setStreamSize (int64) override { return kResultFalse; }

private:
    int64 claimed;
};

// Reads four bytes at offset, most significant first: 00 00 00 08 gives 8. The caller keeps offset
// + 3 inside data.
std::uint32_t bigEndianAt (const Bytes& data, size_t offset)
{
    return (std::uint32_t (data[offset]) << 24) | (std::uint32_t (data[offset + 1]) << 16) | (std::uint32_t (data[offset + 2]) << 8) | data[offset + 3];
}

// The same, least significant first: 08 00 00 00 gives 8. Used for the processor's text size,
// which is stored this way.
std::uint32_t littleEndianAt (const Bytes& data, size_t offset)
{
    return (std::uint32_t (data[offset + 3]) << 24) | (std::uint32_t (data[offset + 2]) << 16) | (std::uint32_t (data[offset + 1]) << 8) | data[offset];
}

// Appends four bytes, most significant first, the order of every field in the container and bank
// head.
void appendBigEndian (Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back (static_cast<unsigned char> (value >> shift));
}

// Keeps ASCII characters and turns every other UTF-16 unit into '?'; the input must be
// zero-terminated.
std::string fromUtf16 (const char16* text)
{
    std::string out;
    for (; *text != 0; ++text)
        out += *text < 128 ? static_cast<char> (*text) : '?';
    return out;
}

// Reads a fixed-size char field up to its first zero, or all N characters when there is none.
template <size_t N>
std::string fixedText (const char (&field)[N])
{
    return std::string (field, strnlen (field, N));
}

/** The parts of a saved component state. */
struct SavedState
{
    Bytes whole;
    Bytes chunk; // what the wrapper's bank holds: the processor's state and the wrapper's trailer
    Bytes processorState; // the processor's own bytes: its binary XML block
};

// Reads the component's state into a memory stream and splits it: the first 176 bytes are the
// container and bank head, the rest is the chunk, and the processor's block is cut from the
// chunk's start when its size field fits. It answers nullopt only when getState fails.
std::optional<SavedState> getState (Vst::IComponent& component)
{
    MemoryStream stream;
    if (component.getState (&stream) != kResultOk)
        return std::nullopt;

    SavedState state;
    state.whole = stream.bytes();
    // A state shorter than the head comes back with only whole filled; chunk and processorState
    // stay empty.
    if (state.whole.size() < 176)
        return state;

    state.chunk.assign (state.whole.begin() + 176, state.whole.end());

    // The processor stores its document as the framework's binary XML block: a 4-byte magic, the
    // text's size, the text and a terminating zero.
    if (state.chunk.size() >= 9)
    {
        const auto textSize = littleEndianAt (state.chunk, 4);
        // Compared against size - 9 only after size ≥ 9 was checked, so neither the subtraction
        // nor 9 + textSize runs past the chunk: a 200-byte chunk allows a text of up to 191 bytes.
        if (textSize <= state.chunk.size() - 9)
            state.processorState.assign (state.chunk.begin(), state.chunk.begin() + 9 + textSize);
    }
    return state;
}

// Hands the bytes to the component through a fresh stream positioned at 0.
tresult setState (Vst::IComponent& component, Bytes data)
{
    MemoryStream stream (std::move (data));
    return component.setState (&stream);
}

// Builds a CcnK bank around a chunk: 28 bytes of magic, size, kind, version, plug-in id, plug-in
// version and program count, 128 zero bytes, the 4-byte chunk size, then the chunk, 160 + N bytes
// in all. The size field counts everything after its own 8 bytes, hence 152 + N.
Bytes bankFor (const Bytes& chunk)
{
    Bytes bank;
    bank.insert (bank.end(), { 'C', 'c', 'n', 'K' });
    appendBigEndian (bank, static_cast<std::uint32_t> (152 + chunk.size()));
    bank.insert (bank.end(), { 'F', 'B', 'C', 'h' });
    appendBigEndian (bank, 2);
    appendBigEndian (bank, static_cast<std::uint32_t> (fourCharCode ("QVTX")));
    appendBigEndian (bank, 0x10504);
    appendBigEndian (bank, 0);
    bank.resize (bank.size() + 128, 0);
    appendBigEndian (bank, static_cast<std::uint32_t> (chunk.size()));
    bank.insert (bank.end(), chunk.begin(), chunk.end());
    return bank;
}

// Puts a 16-byte VstW header before the bank (magic, header size 8, version 1, bypass flag), so
// the bank starts at offset 16, the chunk size sits at 172 and the chunk at 176.
Bytes containerFor (const Bytes& chunk, bool bypass)
{
    Bytes out { 'V', 's', 't', 'W' };
    appendBigEndian (out, 8);
    appendBigEndian (out, 1);
    appendBigEndian (out, bypass ? 1 : 0);
    const auto bank = bankFor (chunk);
    out.insert (out.end(), bank.begin(), bank.end());
    return out;
}

/** The processor's state with every knob's text replaced by another value. */
Bytes withKnobTexts (const Bytes& processorState, const std::string& value)
{
    // Skips the 8-byte head and drops the final zero, leaving the document alone; processorState
    // must hold at least 9 bytes, as getState ensures for any non-empty one.
    std::string text (processorState.begin() + 8, processorState.end() - 1);
    // Knobs 0 to 8; a knob whose tags are missing or out of order stays as it is. With value
    // "0.25", "<Knob4>0.5</Knob4>" becomes "<Knob4>0.25</Knob4>".
    for (int knob = 0; knob < 9; ++knob)
    {
        const auto open = "<Knob" + std::to_string (knob) + ">";
        const auto close = "</Knob" + std::to_string (knob) + ">";
        const auto start = text.find (open);
        const auto end = text.find (close);
        if (start == std::string::npos || end == std::string::npos || end < start)
            continue;
        text.replace (start + open.size(), end - start - open.size(), value);
    }

    // The magic is kept and the size is rewritten little-endian for the new text, followed by the
    // text and one zero, so the block stays 9 + size bytes.
    Bytes out (processorState.begin(), processorState.begin() + 4);
    const auto size = static_cast<std::uint32_t> (text.size());
    for (int i = 0; i < 4; ++i)
        out.push_back (static_cast<unsigned char> (size >> (8 * i)));
    out.insert (out.end(), text.begin(), text.end());
    out.push_back (0);
    return out;
}

// Checks the factory's information, its three classes through all three class-info calls, and that
// index 3 is refused.
void checkFactory (IPluginFactory& factory, ProbeReport& report)
{
    PFactoryInfo factoryInfo {};
    report.expect (factory.getFactoryInfo (&factoryInfo) == kResultOk, "factory information");
    report.expectEqual (fixedText (factoryInfo.vendor), std::string ("Quellmar"), "factory vendor");
    report.expect (fixedText (factoryInfo.url).rfind ("https://", 0) == 0, "factory names the maker's web address (" + fixedText (factoryInfo.url) + ")");
    report.expect (fixedText (factoryInfo.email).find ('@') != std::string::npos, "factory names a contact address (" + fixedText (factoryInfo.email) + ")");
    report.expectEqual (static_cast<int> (factoryInfo.flags), 16, "factory flags: Unicode class information");

    report.expectEqual (static_cast<int> (factory.countClasses()), 3, "class count");

    struct ExpectedClass
    {
        const char* category;
        const char* subCategories;
        std::string id;
    };
    const ExpectedClass expected[] {
        { "Audio Module Class", "Fx", componentId },
        { "Component Controller Class", "Fx", controllerId },
        { "Plugin Compatibility Class", "", compatibilityId },
    };

    // FUnknownPtr queries the factory for each interface and holds null when it is not offered;
    // the extended checks are then skipped.
    FUnknownPtr<IPluginFactory2> factory2 (&factory);
    FUnknownPtr<IPluginFactory3> factory3 (&factory);
    report.expect (factory2 != nullptr && factory3 != nullptr, "factory offers IPluginFactory2 and IPluginFactory3");

    // The expected table is in class-index order, so the classes must come back in that order.
    for (int32 i = 0; i < 3; ++i)
    {
        const auto prefix = "class " + std::to_string (i) + ": ";
        PClassInfo plain {};
        report.expect (factory.getClassInfo (i, &plain) == kResultOk, prefix + "plain information");
        report.expectEqual (fixedText (plain.category), std::string (expected[i].category), prefix + "category");
        report.expectEqual (fixedText (plain.name), std::string ("LumoraRC"), prefix + "name");
        report.expectEqual (static_cast<long long> (plain.cardinality), 0x7FFFFFFFLL, prefix + "cardinality");
        report.expectEqual (identifierText (reinterpret_cast<const unsigned char*> (plain.cid)), expected[i].id, prefix + "identifier");

        if (factory2 == nullptr || factory3 == nullptr)
            continue;

        PClassInfo2 info {};
        report.expect (factory2->getClassInfo2 (i, &info) == kResultOk, prefix + "extended information");
        report.expectEqual (fixedText (info.category), std::string (expected[i].category), prefix + "category (2)");
        report.expectEqual (fixedText (info.subCategories), std::string (expected[i].subCategories), prefix + "subcategories");
        report.expectEqual (fixedText (info.vendor), std::string ("Quellmar"), prefix + "vendor");
        report.expectEqual (fixedText (info.version), std::string ("1.5.4"), prefix + "version");
        report.expectEqual (fixedText (info.sdkVersion), std::string ("VST 3.7.8"), prefix + "SDK version");
        report.expectEqual (static_cast<int> (info.classFlags), 0, prefix + "class flags");
        report.expectEqual (identifierText (reinterpret_cast<const unsigned char*> (info.cid)), expected[i].id, prefix + "identifier (2)");

        PClassInfoW wide {};
        report.expect (factory3->getClassInfoUnicode (i, &wide) == kResultOk, prefix + "Unicode information");
        report.expectEqual (fromUtf16 (wide.name), std::string ("LumoraRC"), prefix + "Unicode name");
        report.expectEqual (fromUtf16 (wide.vendor), std::string ("Quellmar"), prefix + "Unicode vendor");
        report.expectEqual (fromUtf16 (wide.sdkVersion), std::string ("VST 3.7.8"), prefix + "Unicode SDK version");
        report.expectEqual (identifierText (reinterpret_cast<const unsigned char*> (wide.cid)), expected[i].id, prefix + "identifier (Unicode)");
    }

    PClassInfo beyond {};
    report.expect (factory.getClassInfo (3, &beyond) != kResultOk, "no class 3");
}

// Parses the text two hex digits per byte in text order, the order identifierByteOrder uses off
// Windows, and asks the factory for the class through Interface. The caller owns the returned
// object and must release it; the answer is null when the factory refuses.
template <typename Interface>
Interface* createInstance (IPluginFactory& factory, const std::string& idText)
{
    TUID cid {};
    for (int i = 0; i < 16; ++i)
        cid[i] = static_cast<char> (std::stoi (idText.substr (static_cast<size_t> (2 * i), 2), nullptr, 16));

    void* object = nullptr;
    if (factory.createInstance (cid, Interface::iid, &object) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (object);
}

void checkCompatibility (IPluginFactory& factory, ProbeReport& report)
{
    auto* compatibility = createInstance<lumora::vst3::IPluginCompatibility> (factory, compatibilityId);
    if (! report.expect (compatibility != nullptr, "compatibility class creates an IPluginCompatibility"))
        return;

    MemoryStream stream;
    report.expect (compatibility->getCompatibilityJSON (&stream) == kResultTrue, "compatibility answer written");

    std::string json (stream.bytes().begin(), stream.bytes().end());
    // Whitespace is removed before comparing, so any spacing of an empty array passes.
    json.erase (std::remove_if (json.begin(), json.end(), [] (char c)
                                { return std::isspace (static_cast<unsigned char> (c)) != 0; }),
                json.end());
    report.expectEqual (json, std::string ("[]"), "compatibility answer names no older classes");
    // Releases the reference createInstance handed over.
    compatibility->release();
}

// Checks each field of the 176-byte head at its offset, then that the chunk holds the processor's
// block followed by the trailer. N is the number of bytes after the head.
void checkStateLayout (const SavedState& state, ProbeReport& report)
{
    const auto& whole = state.whole;
    if (! report.expect (whole.size() >= 176, "state holds the 176-byte container head (" + std::to_string (whole.size()) + " bytes)"))
        return;

    const auto n = whole.size() - 176;
    report.expectEqual (bigEndianAt (whole, 0), static_cast<std::uint32_t> (fourCharCode ("VstW")), "header magic");
    report.expectEqual (bigEndianAt (whole, 4), 8u, "header size");
    report.expectEqual (bigEndianAt (whole, 8), 1u, "header version");
    report.expectEqual (bigEndianAt (whole, 12), 0u, "bypass off");
    report.expectEqual (bigEndianAt (whole, 16), static_cast<std::uint32_t> (fourCharCode ("CcnK")), "bank magic");
    // The bank's 160 + N bytes minus its own 8-byte magic and size.
    report.expectEqual (static_cast<size_t> (bigEndianAt (whole, 20)), 152 + n, "bank byte size 152 + N");
    report.expectEqual (bigEndianAt (whole, 24), static_cast<std::uint32_t> (fourCharCode ("FBCh")), "bank kind");
    report.expectEqual (bigEndianAt (whole, 28), 2u, "bank version");
    report.expectEqual (bigEndianAt (whole, 32), static_cast<std::uint32_t> (fourCharCode ("QVTX")), "plug-in identifier");
    report.expectEqual (bigEndianAt (whole, 36), 0x10504u, "plug-in version");
    report.expectEqual (bigEndianAt (whole, 40), 0u, "number of programs");
    // Offsets 44 to 171, the 128 reserved bytes that bankFor also writes as zero.
    report.expect (std::all_of (whole.begin() + 44, whole.begin() + 172, [] (unsigned char b)
                                { return b == 0; }),
                   "reserved bytes are zero");
    report.expectEqual (static_cast<size_t> (bigEndianAt (whole, 172)), n, "chunk size N");

    // A processorState longer than 8 bytes implies a chunk of at least 9, so memcmp reads inside
    // it; otherwise && stops before it.
    report.expect (state.processorState.size() > 8 && std::memcmp (state.chunk.data(), "VC2!", 4) == 0, "chunk begins with the processor's binary XML state");
    // min keeps the start inside processorState when it holds fewer than 8 bytes.
    const std::string text (state.processorState.begin() + static_cast<std::ptrdiff_t> (std::min<size_t> (8, state.processorState.size())), state.processorState.end());
    report.expect (text.find ("<Root") != std::string::npos, "the processor's state is the \"Root\" document");

    const std::string trailer = "JUCEPrivateData";
    // The size test comes first, so stepping back by the trailer's length stays inside the chunk.
    report.expect (state.chunk.size() >= trailer.size() && std::equal (trailer.begin(), trailer.end(), state.chunk.end() - static_cast<std::ptrdiff_t> (trailer.size())),
                   "the framework's private trailer follows the processor's state (" + std::to_string (state.chunk.size() - state.processorState.size()) + " bytes)");
}

// Makes two states of its own, restores the second in many forms and checks that each gives
// exactly the second's processor bytes; ill-formed data must be refused and leave the first state
// in place.
void checkStateRestore (Vst::IComponent& component, const SavedState& original, ProbeReport& report)
{
    // Two states of our own with every knob at another value (a state of zero knobs is an empty
    // preset that the processor ignores). The processor writes each back in its own words, which
    // the later restores must give back byte for byte.
    const auto canonical = [&] (const std::string& knobText) -> std::optional<SavedState>
    {
        // The edited block is wrapped in a VstW container with bypass off; a restore that does not
        // answer kResultTrue gives no state.
        if (setState (component, containerFor (withKnobTexts (original.processorState, knobText), false)) != kResultTrue)
            return std::nullopt;
        return getState (component);
    };

    const auto first = canonical ("0.25");
    const auto second = canonical ("0.75");
    if (! report.expect (first.has_value() && second.has_value() && ! first->processorState.empty() && ! second->processorState.empty(),
                         "states with changed knobs restored and read back"))
        return;

    const std::string secondText (second->processorState.begin(), second->processorState.end());
    // The two must differ and knob 4 must read 0.75, so the restores really changed the processor.
    report.expect (first->processorState != second->processorState && secondText.find ("<Knob4>0.75") != std::string::npos,
                   "the restored knob values reach the processor");

    // What the processor wrote itself for the second state, the target of every restore below.
    const auto& expected = second->processorState;

    // A container's chunk size may disagree with the data: the processor gets the smaller of the
    // chunk size and the bytes that remain.
    auto cutInsideTrailer = containerFor (second->chunk, false);
    // One byte short: the chunk-size field now exceeds the remaining bytes by 1, so only the
    // trailer loses a byte.
    cutInsideTrailer.resize (cutInsideTrailer.size() - 1);
    auto chunkSizeBeyondData = containerFor (second->chunk, false);
    // Offset 172 is the most significant byte of the big-endian chunk size; 0x7f makes it at least
    // 0x7F000000, still positive as a signed 32-bit number.
    chunkSizeBeyondData[172] = 0x7f;
    auto chunkSizeBeyond2GB = containerFor (second->chunk, false);
    // 0xff makes it at least 0xFF000000, negative when read as a signed 32-bit number.
    chunkSizeBeyond2GB[172] = 0xff;

    const std::pair<const char*, Bytes> forms[] {
        { "raw processor state", expected },
        { "raw state with the wrapper's trailer", second->chunk },
        { "CcnK bank", bankFor (second->chunk) },
        { "VstW container, bypass off", containerFor (second->chunk, false) },
        { "VstW container, bypass on", containerFor (second->chunk, true) },
        { "VstW container cut inside the trailer", cutInsideTrailer },
        { "VstW container whose chunk size is beyond the data", chunkSizeBeyondData },
        { "VstW container whose chunk size is beyond 2 GB", chunkSizeBeyond2GB },
    };

    for (const auto& [name, data] : forms)
    {
        // Back to the first state, so that each form has to carry the values itself.
        setState (component, first->whole);
        const auto result = setState (component, data);
        const auto after = getState (component);
        report.expect (result == kResultTrue && after.has_value() && after->processorState == expected,
                       std::string ("restore from ") + name + " gives the processor exactly its bytes");
    }

    // A chunk size that ends inside the processor's state hands it only the bytes before that
    // point: whatever it makes of a document cut short, the knobs beyond the cut keep their values.
    {
        auto cutShort = containerFor (second->chunk, false);
        const auto text = std::string (expected.begin(), expected.end());
        // The offset of "<Knob7>" within the processor's block, head included; written big-endian
        // into the chunk-size field, it ends the chunk just before knob 7's tag, so knobs 7 and 8
        // must keep the first state's 0.25.
        const auto cut = static_cast<std::uint32_t> (text.find ("<Knob7>"));
        for (int i = 0; i < 4; ++i)
            cutShort[static_cast<size_t> (172 + i)] = static_cast<unsigned char> (cut >> (24 - 8 * i));

        setState (component, first->whole);
        const auto result = setState (component, cutShort);
        const auto after = getState (component);
        const auto afterText = after.has_value() ? std::string (after->processorState.begin(), after->processorState.end()) : std::string();
        report.expect (result == kResultTrue && afterText.find ("<Knob7>0.25</Knob7><Knob8>0.25</Knob8>") != std::string::npos,
                       "restore from a VstW container whose chunk size ends inside the state gives the processor no byte beyond it");
    }

    // Data shorter than the headers and the chunk-size field, or with a header size that points
    // outside it, is refused; the state stays.
    auto negativeHeader = containerFor (second->chunk, false);
    // Offset 4 is the most significant byte of the header size, which becomes 0xFF000008, negative
    // as a signed 32-bit number.
    negativeHeader[4] = 0xff;

    // The two head cuts stop at 100 bytes, inside the 176-byte head, and at 174, halfway through
    // the chunk-size field at 172 to 175.
    const std::pair<const char*, Bytes> refused[] {
        { "\"CcnK\" alone", Bytes { 'C', 'c', 'n', 'K' } },
        { "\"VstW\" alone", Bytes { 'V', 's', 't', 'W' } },
        { "container cut inside its head", Bytes (cutInsideTrailer.begin(), cutInsideTrailer.begin() + 100) },
        { "container cut inside its chunk-size field", Bytes (cutInsideTrailer.begin(), cutInsideTrailer.begin() + 174) },
        { "negative header size", negativeHeader },
    };

    // A host stream that tells a smaller size than it holds: the whole container is still read.
    {
        setState (component, first->whole);
        // The stream holds the second state's whole container but reports a size of 20 bytes.
        SizedMemoryStream stream (second->whole, 20);
        const auto result = component.setState (&stream);
        const auto after = getState (component);
        report.expect (result == kResultTrue && after.has_value() && after->processorState == expected,
                       "restore from a stream that tells too small a size reads the whole container");
    }

    for (const auto& [name, data] : refused)
    {
        setState (component, first->whole);
        const auto result = setState (component, data);
        const auto after = getState (component);
        // Each refused form must also leave the processor holding the first state's bytes exactly.
        report.expect (result != kResultTrue && after.has_value() && after->processorState == first->processorState,
                       std::string ("refuses ") + name + " and keeps the state");
    }
}

/** The program list as a host reads it: one list holding one program named after the product. */
void checkProgramList (FUnknown& object, const std::string& owner, ProbeReport& report)
{
    // Queries the object for IUnitInfo; null when it is not offered.
    FUnknownPtr<Vst::IUnitInfo> units (&object);
    if (! report.expect (units != nullptr, owner + " offers IUnitInfo"))
        return;

    Vst::ProgramListInfo list {};
    // The info call runs only when there is exactly one list, because of &&.
    const auto listed = units->getProgramListCount() == 1 && units->getProgramListInfo (0, list) == kResultTrue;
    if (! report.expect (listed && list.programCount == 1, owner + ": one program list with one program"))
        return;

    Vst::String128 name {};
    // The program is asked for by the list's own id, not by its index.
    report.expect (units->getProgramName (list.id, 0, name) == kResultTrue, owner + ": program 0 has a name");
    report.expectEqual (fromUtf16 (name), std::string ("LumoraRC"), owner + ": program 0 is named after the product");
}

void checkComponent (IPluginFactory& factory, ProbeReport& report)
{
    auto* component = createInstance<Vst::IComponent> (factory, componentId);
    if (! report.expect (component != nullptr, "audio module class creates a component"))
        return;

    // Initialised with no host context.
    report.expect (component->initialize (nullptr) == kResultTrue, "component initialised");

    TUID controllerClass {};
    report.expect (component->getControllerClassId (controllerClass) == kResultTrue
                       && identifierText (reinterpret_cast<const unsigned char*> (controllerClass)) == controllerId,
                   "component names the controller class");

    // As hosts do: the controller is made from its class and connected to the component.
    if (auto* controller = createInstance<Vst::IEditController> (factory, controllerId))
    {
        report.expect (controller->initialize (nullptr) == kResultTrue, "controller initialised");

        // Each side is connected to the other before the program list is read, and they are
        // disconnected in reverse order before terminate.
        FUnknownPtr<Vst::IConnectionPoint> componentPoint (component), controllerPoint (controller);
        if (report.expect (componentPoint != nullptr && controllerPoint != nullptr, "component and controller offer connection points"))
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
            checkProgramList (*controller, "controller", report);
            controllerPoint->disconnect (componentPoint);
            componentPoint->disconnect (controllerPoint);
        }

        controller->terminate();
        controller->release();
    }
    else
    {
        report.expect (false, "controller class creates an edit controller");
    }

    // The component's own program list is checked as well.
    checkProgramList (*component, "component", report);

    if (const auto saved = getState (*component))
    {
        checkStateLayout (*saved, report);
        // The restore checks need the processor's block to edit; without it only the layout is
        // reported.
        if (! saved->processorState.empty())
            checkStateRestore (*component, *saved, report);
    }
    else
    {
        report.expect (false, "component state saved");
    }

    // terminate comes before release, pairing with initialize.
    component->terminate();
    component->release();
}
}

int main (int argc, char* argv[])
{
    lumora::tools::refuseToStartUnlessIsolated ("vst3_probe");

    if (argc != 2)
    {
        std::fprintf (stderr, "usage: vst3_probe <LumoraRC.so inside the VST3 bundle>\n");
        return 2;
    }

    ProbeReport report;
    std::printf ("== VST3 module %s\n", argv[1]);

    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here.
    void* module = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (! report.expect (module != nullptr, std::string ("module loads") + (module == nullptr ? std::string (": ") + dlerror() : std::string())))
        return report.finish();

    using EntryFunction = bool (*) (void*);
    using ExitFunction = bool (*)();
    using FactoryFunction = IPluginFactory* (*) ();

    // Looked up by the names a Linux VST3 host uses; a missing one is null.
    const auto entry = reinterpret_cast<EntryFunction> (dlsym (module, "ModuleEntry"));
    const auto exit = reinterpret_cast<ExitFunction> (dlsym (module, "ModuleExit"));
    const auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (module, "GetPluginFactory"));

    report.expect (entry != nullptr && exit != nullptr && getFactory != nullptr, "exports GetPluginFactory, ModuleEntry and ModuleExit");
    report.expect (dlsym (module, "InitDll") == nullptr && dlsym (module, "ExitDll") == nullptr, "no InitDll or ExitDll on Linux");

    // ModuleEntry gets the dlopen handle and runs only when all three symbols exist; ModuleExit is
    // called only after ModuleEntry succeeded.
    if (entry != nullptr && exit != nullptr && getFactory != nullptr && report.expect (entry (module), "ModuleEntry succeeds"))
    {
        if (auto* factory = getFactory())
        {
            checkFactory (*factory, report);
            checkCompatibility (*factory, report);
            checkComponent (*factory, report);
            // The factory is released before ModuleExit.
            factory->release();
        }
        else
        {
            report.expect (false, "GetPluginFactory answers a factory");
        }

        report.expect (exit(), "ModuleExit succeeds");
    }

    // The module stays loaded: the framework's message thread may still be winding down.
    return report.finish();
}
