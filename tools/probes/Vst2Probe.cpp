// vst2_probe: a tiny VST2 host on fst's declarations. It loads the built plug-in through
// VSTPluginMain and checks its record, the dispatcher's identity answers, the can-do answers, the
// class-identifier request and the chunk.
//
//   vst2_probe <path to LumoraRC.so>
//
// It constructs processors, so it runs only under tools/netns/run-in-netns.sh.

#include "NetworkIsolation.h"
#include "ProbeReport.h"

#include <pluginterfaces/fst/fst.h>

#include <dlfcn.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using lumora::probes::fourCharCode;
using lumora::probes::identifierText;
using lumora::probes::ProbeReport;

// Opcodes of the VST 2.4 interface, by number.
enum Opcode : int
{
    open = 0,
    close = 1,
    getProgramName = 5,
    getChunk = 23,
    setChunk = 24,
    identify = 22,
    getPlugCategory = 35,
    getEffectName = 45,
    getVendorString = 47,
    getProductString = 48,
    getVendorVersion = 49,
    vendorSpecific = 50,
    canDo = 51,
    getTailSize = 52,
    setSpeakerArrangement = 42,
    getVstVersion = 58,
    getCurrentMidiProgram = 63,
};

// The host-callback opcode by which the plug-in asks for the host's VST version.
constexpr int hostVersionRequest = 1;

// The host answers only its VST version; a host that answers 0 gets no plug-in.
VstIntPtr hostVersionAnswer = 2400;

// Every other opcode gets 0. Changing hostVersionAnswer between calls to VSTPluginMain lets main
// try both a host with a version and one without.
VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    return opcode == hostVersionRequest ? hostVersionAnswer : 0;
}

using MainFunction = AEffect* (*) (decltype (&hostCallback));

// Calls the plug-in's dispatcher with the effect as its own first argument, as VST2 hosts do; the
// unused arguments default to zero or null.
VstIntPtr dispatch (AEffect& effect, int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
{
    return effect.dispatcher (&effect, opcode, index, value, ptr, opt);
}

// Compares the fields of the AEffect record that VSTPluginMain handed back against fixed expected
// values.
void checkRecord (const AEffect& effect, ProbeReport& report)
{
    report.expectEqual (effect.magic, fourCharCode ("VstP"), "magic");
    report.expectEqual (effect.numPrograms, 1, "numPrograms");
    report.expectEqual (effect.numParams, 9, "numParams");
    report.expectEqual (effect.numInputs, 64, "numInputs");
    report.expectEqual (effect.numOutputs, 64, "numOutputs");

    // Widened to long long so both arguments of expectEqual share one type whatever the width of
    // the flags field.
    const auto flags = static_cast<long long> (effect.flags);
    report.expectEqual (flags, 0x231LL, "flags: editor, can replace, program chunks, no sound in stop, no double precision");

    report.expectEqual (static_cast<int> (effect.initialDelay), 0, "initialDelay");
    report.expectEqual (effect.uniqueID, fourCharCode ("QVTX"), "uniqueID");
    // The same value checkAnswers expects from getVendorVersion.
    report.expectEqual (effect.version, 0x10504, "version");
}

// Each text opcode writes into a 256-byte buffer filled with 0xAA. The result must be 1, the text
// up to the first zero must match, and bytes 65 to 255 must still hold 0xAA, so the plug-in wrote
// no more than 65 bytes.
void checkStrings (AEffect& effect, ProbeReport& report)
{
    const std::pair<int, std::string> cases[] {
        { getEffectName, "LumoraRC" },
        { getProductString, "LumoraRC" },
        { getVendorString, "Quellmar" },
    };

    for (const auto& [opcode, expected] : cases)
    {
        std::array<unsigned char, 256> buffer;
        buffer.fill (0xAA);
        const auto result = dispatch (effect, opcode, 0, 0, buffer.data());
        // strnlen stops at the buffer's end, so a plug-in that wrote no terminator still yields a
        // bounded string.
        const std::string text (reinterpret_cast<const char*> (buffer.data()), strnlen (reinterpret_cast<const char*> (buffer.data()), buffer.size()));

        const auto name = "opcode " + std::to_string (opcode);
        report.expectEqual (static_cast<long long> (result), 1LL, name + " result");
        report.expectEqual (text, expected, name + " text");
        bool untouched = true;
        for (size_t i = 65; i < buffer.size(); ++i)
            untouched = untouched && buffer[i] == 0xAA;
        report.expect (untouched, name + " writes at most 65 bytes");
    }
}

void checkProgramName (AEffect& effect, ProbeReport& report)
{
    // The VST3 program list names its program; the VST2 one keeps the processor's empty name.
    std::array<char, 64> name;
    // Filled with 'x' so that a plug-in that writes nothing leaves 64 'x' characters and the check
    // fails; only a terminator written at index 0 passes.
    name.fill ('x');
    dispatch (effect, getProgramName, 0, 0, name.data());
    report.expectEqual (std::string (name.data(), strnlen (name.data(), name.size())), std::string(), "program name is empty");
}

void checkParameterReadBack (AEffect& effect, ProbeReport& report)
{
    // Hosts read a parameter back right after setting it. No unit is on the network, so the value
    // stays pending over the ticks that follow and is still the one the host set.
    constexpr int knob = 4;
    // Read before any set, so it reports the value the processor starts with.
    report.expectEqual (effect.getParameter (&effect, knob), 0.0f, "parameter 4 starts at 0");

    for (const float value : { 0.25f, 0.8f })
    {
        effect.setParameter (&effect, knob, value);
        report.expectEqual (effect.getParameter (&effect, knob), value, "parameter 4 read at once after setting " + std::to_string (value));

        std::this_thread::sleep_for (std::chrono::milliseconds (120)); // three ticks of the processor
        report.expectEqual (effect.getParameter (&effect, knob), value, "parameter 4 read after the ticks that follow");
    }

    // Parameter 2 has not been set before, so after the ignored negative value it must still read
    // 0.
    effect.setParameter (&effect, 2, -0.5f);
    report.expectEqual (effect.getParameter (&effect, 2), 0.0f, "a negative value for parameter 2 is ignored");
}

void checkAnswers (AEffect& effect, ProbeReport& report)
{
    // Opcodes answered with a plain number, each asked with every other argument zero; 80, 81 and
    // 200 are not in the enum and must answer 0.
    const std::pair<int, long long> cases[] {
        { identify, 0x4E764566 },
        { getPlugCategory, 1 },
        { getVendorVersion, 0x10504 },
        { getTailSize, 0 },
        { getVstVersion, 2400 },
        { getCurrentMidiProgram, -1 },
        { 80, 0 },
        { 81, 0 },
        { 200, 0 },
    };

    for (const auto& [opcode, expected] : cases)
        report.expectEqual (static_cast<long long> (dispatch (effect, opcode)), expected, "opcode " + std::to_string (opcode));

    // Answers follow the VST2 convention of 1 for can, -1 for cannot and 0 for unknown. Case
    // matters: "bypass" answers 1 but "Bypass" answers 0, and an empty question answers 0.
    const std::pair<const char*, long long> canDos[] {
        { "receiveVstEvents", -1 },
        { "receiveVstMidiEvent", -1 },
        { "receiveVstMidiEvents", -1 },
        { "sendVstEvents", -1 },
        { "sendVstMidiEvent", -1 },
        { "sendVstMidiEvents", -1 },
        { "receiveVstTimeInfo", 1 },
        { "conformsToWindowRules", 1 },
        { "supportsViewDpiScaling", 1 },
        { "bypass", 1 },
        { "openCloseAnyThread", -1 },
        { "MPE", 0 },
        { "hasCockosExtensions", static_cast<std::int32_t> (0xBEEF0000) },
        { "Bypass", 0 },
        { "somethingElse", 0 },
        { "", 0 },
    };

    for (const auto& [text, expected] : canDos)
    {
        std::string question (text);
        // question is a mutable copy because the dispatcher takes a non-const pointer.
        auto answer = static_cast<long long> (dispatch (effect, canDo, 0, 0, question.data()));
        // 64-bit wrappers sign-extend the cookie; its low 32 bits are what counts.
        answer = static_cast<std::int32_t> (static_cast<std::uint32_t> (answer));
        // For example a 64-bit answer of 0xFFFFFFFFBEEF0000 keeps 0xBEEF0000, read as a negative
        // int32, the same value the table stores for that question.
        report.expectEqual (answer, expected, std::string ("can do \"") + text + "\"");
    }
}

// Sends vendorSpecific requests with several index and value codes; only the two accepted index
// spellings with the FUID value and a buffer should get the component's class identifier written.
void checkClassIdentifierRequest (AEffect& effect, ProbeReport& report)
{
    // The same text as componentId in the VST3 probe, compared through identifierText and so in
    // the platform's byte order.
    const std::string componentId = "565354515654586C756D6F7261726300";

    struct Case
    {
        const char* name;
        int index;
        VstIntPtr value;
        bool withBuffer;
        bool answered;
    };
    const Case cases[] {
        { "stCA / FUID", fourCharCode ("stCA"), fourCharCode ("FUID"), true, true },
        { "stCa / FUID", fourCharCode ("stCa"), fourCharCode ("FUID"), true, true },
        { "stCA / another value", fourCharCode ("stCA"), fourCharCode ("FUIX"), true, false },
        { "stCA / FUID without a buffer", fourCharCode ("stCA"), fourCharCode ("FUID"), false, false },
        { "another index", fourCharCode ("stCB"), fourCharCode ("FUID"), true, false },
    };

    for (const auto& c : cases)
    {
        std::array<unsigned char, 16> buffer;
        buffer.fill (0xAA);
        const auto result = dispatch (effect, vendorSpecific, c.index, c.value, c.withBuffer ? buffer.data() : nullptr);
        if (c.answered)
        {
            report.expectEqual (static_cast<long long> (result), 1LL, std::string ("class identifier request ") + c.name);
            report.expectEqual (identifierText (buffer.data()), componentId, std::string ("class identifier ") + c.name);
        }
        else
        {
            // A refused request must return 0 and leave the buffer's first byte at 0xAA; in the
            // case without a buffer the plug-in had nowhere to write.
            report.expect (result == 0 && buffer[0] == 0xAA, std::string ("class identifier request ") + c.name + " not answered");
        }
    }
}

// Sets a stereo arrangement on both sides and checks that the record's channel counts stay at 64.
void checkChannelCountsAfterALayoutChange (AEffect& effect, ProbeReport& report)
{
    // Two stereo arrangements (type 1, two channels); the buffers leave room for the speaker entries
    // that a wrapper may read.
    alignas (8) std::array<unsigned char, 4096> input {}, output {};
    // Each arrangement begins with a 32-bit type and a 32-bit channel count in native byte order;
    // the rest of the 4096 bytes stays zero.
    for (auto* arrangement : { &input, &output })
    {
        const std::int32_t type = 1, channels = 2;
        std::memcpy (arrangement->data(), &type, sizeof (type));
        std::memcpy (arrangement->data() + 4, &channels, sizeof (channels));
    }

    // The input arrangement goes through the value argument as an integer, the output through the
    // pointer.
    const auto accepted = dispatch (effect, setSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (input.data()), output.data());
    report.expectEqual (static_cast<long long> (accepted), 1LL, "stereo speaker arrangement accepted");
    report.expect (effect.numInputs == 64 && effect.numOutputs == 64, "numInputs and numOutputs still read 64");
}

// Index 1 asks for the current program's chunk, 0 for the whole bank. The plug-in writes its data
// pointer and returns the size; a null pointer or a size of 0 or less gives an empty string. The
// bytes are copied out, so later dispatcher calls cannot change what was read.
std::string getChunkText (AEffect& effect, bool singleProgram)
{
    void* data = nullptr;
    const auto size = dispatch (effect, getChunk, singleProgram ? 1 : 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    return std::string (static_cast<const char*> (data), static_cast<size_t> (size));
}

void checkChunk (AEffect& effect, ProbeReport& report)
{
    for (const bool program : { false, true })
    {
        const auto name = std::string (program ? "program" : "bank") + " chunk";
        const auto chunk = getChunkText (effect, program);
        // More than 9 bytes are needed: the head alone is 9 bytes, and the size field at offset 4
        // is read next.
        if (! report.expect (chunk.size() > 9, name + " saved (" + std::to_string (chunk.size()) + " bytes)"))
            continue;

        // The processor's binary XML block alone: magic, text size, text, a terminating zero; no
        // container, no trailer.
        std::uint32_t textSize = 0;
        // Read in native byte order. With 4 magic bytes, 4 size bytes, the text and one zero, a
        // 100-byte text makes a 109-byte chunk.
        std::memcpy (&textSize, chunk.data() + 4, 4);
        report.expect (chunk.compare (0, 4, "VC2!") == 0, name + " begins with the processor's state");
        report.expectEqual (chunk.size(), static_cast<size_t> (9 + textSize), name + " is the processor's state alone");
        report.expect (chunk.find ("<Root") != std::string::npos && chunk.find ("VstW") == std::string::npos && chunk.find ("JUCEPrivateData") == std::string::npos,
                       name + " has no container or trailer");

        // A restore through the same chunk kind gives the same bytes back.
        auto copy = chunk;
        // setChunk takes a writable pointer, so a copy is passed and chunk stays intact for the
        // comparison.
        dispatch (effect, setChunk, program ? 1 : 0, static_cast<VstIntPtr> (copy.size()), copy.data());
        report.expect (getChunkText (effect, program) == chunk, name + " survives a restore");
    }
}
}

int main (int argc, char* argv[])
{
    lumora::tools::refuseToStartUnlessIsolated ("vst2_probe");

    if (argc != 2)
    {
        std::fprintf (stderr, "usage: vst2_probe <LumoraRC.so>\n");
        return 2;
    }

    ProbeReport report;
    std::printf ("== VST2 plug-in %s\n", argv[1]);

    void* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (! report.expect (library != nullptr, std::string ("plug-in loads") + (library == nullptr ? std::string (": ") + dlerror() : std::string())))
        return report.finish();

    const auto main = reinterpret_cast<MainFunction> (dlsym (library, "VSTPluginMain"));
    if (! report.expect (main != nullptr, "exports VSTPluginMain"))
        return report.finish();

    // The first call must fail because the callback answers 0 to the version request; the answer
    // is set back before the real call.
    hostVersionAnswer = 0;
    report.expect (main (&hostCallback) == nullptr, "a host that reports no VST version gets no plug-in");
    hostVersionAnswer = 2400;

    auto* effect = main (&hostCallback);
    if (! report.expect (effect != nullptr, "VSTPluginMain answers the plug-in record"))
        return report.finish();

    // open comes before any check and close after all of them.
    dispatch (*effect, Opcode::open);
    checkRecord (*effect, report);
    checkStrings (*effect, report);
    checkAnswers (*effect, report);
    checkClassIdentifierRequest (*effect, report);
    checkProgramName (*effect, report);
    checkParameterReadBack (*effect, report);
    checkChunk (*effect, report);
    checkChannelCountsAfterALayoutChange (*effect, report);
    dispatch (*effect, Opcode::close);

    // The library stays loaded: the framework's message thread may still be winding down.
    return report.finish();
}
