// aax_probe: loads the built LumoraRC-AAX library through its seven entry points and has it
// describe itself to a host of our own: one that gives no stem-format information and one that
// supports only mono and stereo.
//
//   aax_probe <path to LumoraRC-AAX.so>
//
// It constructs processors, so it runs only under tools/netns/run-in-netns.sh.

#include "NetworkIsolation.h"
#include "ProbeReport.h"
#include "support/FakeAaxHost.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

namespace
{
using namespace lumora::aax;
using lumora::probes::fourCharCode;
using lumora::probes::ProbeReport;
using lumora::test::FakeCollection;
using lumora::test::FakeHost;
using lumora::test::FakeStemFormatSupport;

// The seven entry points, each filled from dlsym in main; a null member means the library does not
// export that symbol.
struct EntryPoints
{
    ACFGetSDKVersionFunction getSdkVersion = nullptr;
    ACFStartupFunction startup = nullptr;
    ACFShutdownFunction shutdown = nullptr;
    ACFCanUnloadNowFunction canUnloadNow = nullptr;
    ACFGetClassFactoryFunction getClassFactory = nullptr;
    ACFRegisterComponentFunction registerComponent = nullptr;
    ACFRegisterPluginFunction registerPlugin = nullptr;

    // True only when every one of the seven lookups found its symbol; main stops before calling
    // any entry point when this is false, so no call below goes through a null pointer.
    bool complete() const
    {
        return getSdkVersion != nullptr && startup != nullptr && shutdown != nullptr && canUnloadNow != nullptr
               && getClassFactory != nullptr && registerComponent != nullptr && registerPlugin != nullptr;
    }
};

// Looks a symbol up in the loaded library and casts it to the entry point's function type; dlsym
// answers null for a name the library does not export.
template <typename Function>
Function find (void* library, const char* name)
{
    return reinterpret_cast<Function> (dlsym (library, name));
}

// Turns a four-character code back into text, most significant byte first, the inverse of
// fourCharCode: 0x41424344 gives "ABCD". A zero id, as value_or(0) supplies for a missing
// property, gives four zero characters, which match no expected text.
std::string idText (std::int32_t id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char> (static_cast<std::uint32_t> (id) >> shift);
    return text;
}

/** Runs a call on a thread of its own; a call that does not end in time fails the probe at once,
    since a hung thread cannot be joined. */
template <typename Call>
bool onAnotherThread (Call call, const std::string& what, ProbeReport& report)
{
    std::promise<bool> done;
    auto result = done.get_future();
    // The thread captures done and call by reference, which holds only because this frame does not
    // return before the thread is joined or the process has exited.
    std::thread thread ([&done, &call]
                        { done.set_value (call()); });

    // Waits at most 30 seconds. std::_Exit skips every destructor, so the still-joinable
    // std::thread is never destroyed (destroying it would call std::terminate), and the exit
    // status comes from report.finish(), which already counts this failure.
    if (result.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
    {
        report.expect (false, what + " ends (it hangs)");
        std::_Exit (report.finish());
    }

    thread.join();
    // report.expect hands back the call's own answer, so callers can branch on it as well as
    // record it.
    return report.expect (result.get(), what);
}

// Starts the library on one thread, registers from two other threads while that thread is still
// alive but blocked, then shuts down from a fourth; every call but startup runs under
// onAnotherThread's time limit.
void checkEntryPointsOnTwoThreads (const EntryPoints& entry, ProbeReport& report)
{
    std::printf ("-- host that starts the library on one thread and registers on others\n");
    FakeHost host;

    // The thread that starts the library then waits, as a host's main thread that is busy
    // elsewhere: it runs no loop of the framework's.
    std::promise<void> started, registered;
    // The starter must stay alive until both registrations finish, so it blocks on registered
    // instead of returning after startup.
    std::thread starter ([&]
                         {
                             entry.startup (&host);
                             started.set_value();
                             registered.get_future().wait(); });
    // Registration begins only after startup has returned on the starter thread.
    started.get_future().wait();

    // Each registration gets a new thread, so the two differ from the starter and from each other.
    for (const auto* which : { "a second", "a third" })
        onAnotherThread ([&]
                         {
                             void* definition = nullptr;
                             return entry.registerPlugin (&host, &definition) == aaxSuccess && definition != nullptr; },
                         std::string ("ACFRegisterPlugin on ") + which + " thread",
                         report);

    // The starter is released only now, so both registrations happened while the thread that
    // called startup was still running.
    registered.set_value();
    starter.join();

    // Shutdown comes from a thread that took no part in start-up or registration.
    onAnotherThread ([&]
                     { return entry.shutdown (&host) == aaxSuccess; },
                     "ACFShutdown on yet another thread",
                     report);
}

// Registers with a host that supplies no stem-format support, then checks the calls made on the
// collection, the single effect it describes and the properties of its components.
void checkDefaultHost (const EntryPoints& entry, ProbeReport& report)
{
    std::printf ("-- host without stem-format information\n");
    FakeHost host;
    void* definition = nullptr;
    report.expectEqual (entry.registerPlugin (&host, &definition), aaxSuccess, "ACFRegisterPlugin");
    // The definition handed back must be the last collection the host created; without one there
    // is nothing to inspect, so the function returns.
    if (! report.expect (! host.collections.empty() && definition == host.collections.back().get(), "answers the collection's plug-in definition"))
        return;

    const auto& collection = host.lastCollection();
    const std::vector<std::string> expectedCalls {
        "NewDescriptor",
        "AddEffect com.QLM.LumoraRC",
        "SetManufacturerName Quellmar",
        "AddPackageName LumoraRC",
        "AddPackageName LumoraRC",
        "SetPackageVersion 66820",
        "QueryInterface",
    };
    // The call list is compared whole, so order, count and repeated entries all matter.
    report.expect (collection.calls == expectedCalls, "effect identifier, manufacturer, package names and version");

    const auto* effect = collection.addedEffect();
    if (! report.expect (effect != nullptr, "one effect described"))
        return;

    report.expect (effect->names == std::vector<std::string> { "LumoraRC" }, "effect name");
    report.expect (std::find (effect->calls.begin(), effect->calls.end(), "AddCategory 1024") != effect->calls.end(), "category 0x400");
    // 13 input formats times 13 output formats give 169 components.
    report.expectEqual (effect->components.size(), static_cast<size_t> (169), "components for every pair of the 13 formats mono to 7.1 DTS");

    // The flag stays true only while every component lists exactly these property ids in exactly
    // this order and carries both four-character codes.
    bool propertiesInOrder = true;
    for (const auto* component : effect->components)
    {
        std::vector<std::uint32_t> ids;
        for (const auto& [id, value] : component->processProperties->properties)
            ids.push_back (id);
        propertiesInOrder = propertiesInOrder && ids == std::vector<std::uint32_t> { 11, 12, 60, 51, 52, 13, 14, 304, 309 }
                            && component->property (AaxProperty::manufacturerId) == fourCharCode ("Manu")
                            && component->property (AaxProperty::productId) == fourCharCode ("QVTX");
    }
    report.expect (propertiesInOrder, "every component carries its properties in order, without a side chain");

    // Index 14 is 1 × 13 + 1: the check relies on components ordered by input format, then output
    // format, with mono first, so the second row's second entry is stereo to stereo. The size test
    // keeps the index in range.
    const auto* stereo = effect->components.size() > 14 ? effect->components[14] : nullptr;
    report.expect (stereo != nullptr && stereo->property (AaxProperty::inputStemFormat) == static_cast<std::int32_t> (stemFormat::stereo)
                       && stereo->property (AaxProperty::outputStemFormat) == static_cast<std::int32_t> (stemFormat::stereo)
                       && idText (stereo->property (AaxProperty::plugInIdNative).value_or (0)) == "jccc"
                       && idText (stereo->property (AaxProperty::plugInIdAudioSuite).value_or (0)) == "jycc",
                   "stereo to stereo: plug-in IDs jccc and jycc");
}

// The host answers for all 18 listed formats but supports only mono and stereo, so only their 2 ×
// 2 = 4 pairings should become components.
void checkOnlyMonoAndStereo (const EntryPoints& entry, ProbeReport& report)
{
    std::printf ("-- host that answers for every format, supporting mono and stereo\n");
    FakeStemFormatSupport support;
    for (const auto format : { stemFormat::mono, stemFormat::stereo, stemFormat::lcr, stemFormat::lcrs, stemFormat::quad, stemFormat::fivePointZero, stemFormat::fivePointOne, stemFormat::sixPointZero, stemFormat::sixPointOne, stemFormat::sevenPointZeroSdds, stemFormat::sevenPointOneSdds, stemFormat::sevenPointZeroDts, stemFormat::sevenPointOneDts, stemFormat::sevenPointZeroPointTwo, stemFormat::sevenPointOnePointTwo, stemFormat::ambisonicsFirstOrder, stemFormat::ambisonicsSecondOrder, stemFormat::ambisonicsThirdOrder })
        support.answers[format] = static_cast<std::int32_t> (format == stemFormat::mono || format == stemFormat::stereo ? AaxSupportLevel::supported : AaxSupportLevel::unsupported);

    FakeHost host;
    // prepare runs on each collection the host creates, so the support table is in place before
    // the library asks about formats during registration.
    host.prepare = [&] (FakeCollection& collection)
    { collection.stemFormats = support; };
    void* definition = nullptr;
    report.expectEqual (entry.registerPlugin (&host, &definition), aaxSuccess, "ACFRegisterPlugin");
    if (host.collections.empty() || host.lastCollection().addedEffect() == nullptr)
    {
        report.expect (false, "effect described");
        return;
    }

    std::vector<std::string> nativeIds, audioSuiteIds;
    for (const auto* component : host.lastCollection().addedEffect()->components)
    {
        nativeIds.push_back (idText (component->property (AaxProperty::plugInIdNative).value_or (0)));
        audioSuiteIds.push_back (idText (component->property (AaxProperty::plugInIdAudioSuite).value_or (0)));
    }

    // The expected IDs are listed in component order, so this also checks the order of the
    // components.
    report.expect (nativeIds == std::vector<std::string> { "jcbb", "jcbc", "jccb", "jccc" }, "four components with native IDs jcbb, jcbc, jccb, jccc");
    report.expect (audioSuiteIds == std::vector<std::string> { "jybb", "jybc", "jycb", "jycc" }, "AudioSuite IDs jybb, jybc, jycb, jycc");
}
}

int main (int argc, char* argv[])
{
    // Checked before anything else runs, since the probe constructs processors.
    lumora::tools::refuseToStartUnlessIsolated ("aax_probe");

    if (argc != 2)
    {
        std::fprintf (stderr, "usage: aax_probe <LumoraRC-AAX.so>\n");
        return 2;
    }

    ProbeReport report;
    std::printf ("== AAX library %s\n", argv[1]);

    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at a
    // later call.
    void* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    // dlerror is read only when loading failed, so its text describes this failure.
    if (! report.expect (library != nullptr, std::string ("library loads") + (library == nullptr ? std::string (": ") + dlerror() : std::string())))
        return report.finish();

    EntryPoints entry;
    entry.getSdkVersion = find<ACFGetSDKVersionFunction> (library, "ACFGetSDKVersion");
    entry.startup = find<ACFStartupFunction> (library, "ACFStartup");
    entry.shutdown = find<ACFShutdownFunction> (library, "ACFShutdown");
    entry.canUnloadNow = find<ACFCanUnloadNowFunction> (library, "ACFCanUnloadNow");
    entry.getClassFactory = find<ACFGetClassFactoryFunction> (library, "ACFGetClassFactory");
    entry.registerComponent = find<ACFRegisterComponentFunction> (library, "ACFRegisterComponent");
    entry.registerPlugin = find<ACFRegisterPluginFunction> (library, "ACFRegisterPlugin");

    if (! report.expect (entry.complete(), "exports the seven entry points"))
        return report.finish();

    std::uint64_t version = 0;
    // Both the result code and the version written must match; version starts at 0 so a call that
    // writes nothing fails.
    report.expect (entry.getSdkVersion (&version) == aaxSuccess && version == sdkVersion, "ACFGetSDKVersion names kit 2.4.0");

    // Before any other start-up: the first one decides which thread is the framework's message thread.
    checkEntryPointsOnTwoThreads (entry, report);
    // canUnloadNow is given a null host here; after the only host so far has shut down it must
    // report success.
    report.expectEqual (entry.canUnloadNow (nullptr), aaxSuccess, "can unload after the first host shut down");

    FakeHost host;
    report.expectEqual (entry.startup (&host), aaxSuccess, "ACFStartup");
    // Any answer other than success counts as in use while this second host is started.
    report.expect (entry.canUnloadNow (&host) != aaxSuccess, "in use after start-up");

    checkDefaultHost (entry, report);
    checkOnlyMonoAndStereo (entry, report);

    // factory starts non-null so that the check below sees the library clear it; a call that left
    // it untouched would fail.
    void* factory = &host;
    report.expect (entry.getClassFactory (&host, &plugInDefinitionInterface, &plugInDefinitionInterface, &factory) == aaxErrorNullObject && factory == nullptr,
                   "no class factory without the kit's wrapper");

    report.expectEqual (entry.shutdown (&host), aaxSuccess, "ACFShutdown");
    // After this shutdown the library must again report that it can unload.
    report.expectEqual (entry.canUnloadNow (&host), aaxSuccess, "can unload after shutdown");

    // The library stays loaded: the framework's message thread may still be winding down.
    return report.finish();
}
