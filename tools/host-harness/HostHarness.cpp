// lumora_host_harness: a headless host that loads the built LumoraRC plug-ins and checks what a host
// sees of them.
//
//   lumora_host_harness [--vst3 <bundle>] [--vst2 <library>] [--with-unit]
//   lumora_host_harness [--vst3 <bundle>] [--vst2 <library>] --window <session> [--shots <folder>]
//   lumora_host_harness [--vst3 <bundle>] [--vst2 <library>] --idle <seconds>
//
// With --with-unit it also plays a unit in the runner's first unit namespace and checks that the
// host sees the unit's front panel both ways. With --window it opens the plug-in's window in a
// real window on the X display (Xvfb: tools/gui/with-xvfb.sh), runs the named session in it and
// writes its screenshots to the folder. With --idle it checks nothing: it loads each plug-in with
// no window and no unit and prints the CPU time of the process by thread.
//
// Exit status 0 when every check passed.

#include "IdleMeasure.h"
#include "NetworkIsolation.h"
#include "PluginChecks.h"
#include "UnitChecks.h"
#include "WindowScenarios.h"
#include "WindowSession.h"

#include <iostream>

namespace
{
int runChecks (juce::AudioPluginFormat& format, const juce::String& path, bool withUnit)
{
    using namespace lumora::harness;

    std::cout << "== " << format.getName() << ": " << path << std::endl;

    CheckReport report;
    juce::PluginDescription description;
    auto plugin = loadPlugin (format, path, description, report);

    if (plugin != nullptr)
    {
        checkIdentityAndParameters (*plugin, description, report);
        checkPassThrough (*plugin, report);
        checkStateRoundTrip (*plugin, report);
        plugin.reset();
    }

    if (withUnit)
        checkWithSimulatedUnit (format, path, report);

    return report.failures();
}

/** The plug-in's log of today, where every instance notes its place in its instance table. */
juce::File pluginLogOfToday()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = dataHome.isNotEmpty() ? juce::File (dataHome) : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile ("Quellmar/LumoraRC").getChildFile (juce::Time::getCurrentTime().formatted ("%d-%m-%Y") + ".txt");
}

/** Two deliverables loaded side by side must not share their instance tables: the first instance
    of each is the master of its own table, and only a second instance of the same deliverable
    joins the first one's. */
int checkSeparateInstanceTables (juce::AudioPluginFormat& vst3, const juce::String& vst3Path, juce::AudioPluginFormat& vst2, const juce::String& vst2Path)
{
    using namespace lumora::harness;

    std::cout << "== instance tables of VST3 and VST side by side" << std::endl;

    CheckReport report;

    // Scanning makes short-lived instances of its own: done before the log is watched.
    juce::OwnedArray<juce::PluginDescription> vst3Types, vst2Types;
    vst3.findAllTypesForFile (vst3Types, vst3Path);
    vst2.findAllTypesForFile (vst2Types, vst2Path);
    if (vst3Types.isEmpty() || vst2Types.isEmpty())
    {
        report.expect (false, "both deliverables scanned");
        return report.failures();
    }

    const auto log = pluginLogOfToday();
    const auto before = log.getSize();

    const auto create = [] (juce::AudioPluginFormat& format, const juce::PluginDescription& description)
    {
        juce::String error;
        return format.createInstanceFromDescription (description, 44100.0, 512, error);
    };

    auto first = create (vst3, *vst3Types.getFirst());
    auto other = create (vst2, *vst2Types.getFirst());
    auto second = create (vst3, *vst3Types.getFirst());
    report.expect (first != nullptr && other != nullptr && second != nullptr, "three instances created");

    juce::MemoryBlock content;
    log.loadFileAsData (content);
    const auto appended = juce::String::fromUTF8 (static_cast<const char*> (content.getData()) + before,
                                                  static_cast<int> (content.getSize()) - static_cast<int> (before));

    const auto lines = [&appended] (const char* start)
    {
        int n = 0;
        for (const auto& line : juce::StringArray::fromLines (appended))
            n += line.startsWith (start) ? 1 : 0;
        return n;
    };

    report.expect (lines ("35:::Plugin Count ist : 1:::") == 2, "the first instance of each deliverable counts 1");
    report.expect (lines ("35:::Plugin Count ist : 2:::") == 1, "the second VST3 instance joins the VST3 table");
    report.expect (lines ("35:::Plugin Count ist : 3:::") == 0, "no deliverable counts the other's instances");
    report.expect (lines ("35:::Me is master:::") == 2, "each deliverable has its own master");

    second.reset();
    other.reset();
    first.reset();
    return report.failures();
}
}

int main (int argc, char* argv[])
{
    // The plug-in searches for its unit on every interface from its first tick.
    lumora::tools::refuseToStartUnlessIsolated ("lumora_host_harness");

    bool wantsWindow = false;
    for (int i = 1; i < argc; ++i)
        wantsWindow = wantsWindow || juce::String (argv[i]) == "--window";
    if (wantsWindow)
        lumora::harness::prepareDisplayForWindows();

    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray vst3Paths, vst2Paths;
    juce::String windowSession;
    juce::File shotFolder = juce::File::getCurrentWorkingDirectory().getChildFile ("window-shots");
    bool withUnit = false;
    double idleSeconds = 0.0;
    for (int i = 1; i < argc; i += 2)
    {
        const juce::String option (argv[i]);
        if (option == "--with-unit")
        {
            withUnit = true;
            --i;
            continue;
        }
        if (i + 1 >= argc)
        {
            std::cerr << "option " << option << " needs a value" << std::endl;
            return 2;
        }
        const juce::String value (argv[i + 1]);
        if (option == "--vst3")
            vst3Paths.add (value);
        else if (option == "--vst2")
            vst2Paths.add (value);
        else if (option == "--idle")
            idleSeconds = value.getDoubleValue();
        else if (option == "--window")
            windowSession = value;
        else if (option == "--shots")
            shotFolder = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else
        {
            std::cerr << "unknown option " << option << std::endl;
            return 2;
        }
    }

    if (vst3Paths.isEmpty() && vst2Paths.isEmpty())
    {
        std::cerr << "usage: lumora_host_harness [--vst3 <bundle>] [--vst2 <library>] [--with-unit] [--window <session> [--shots <folder>]] [--idle <seconds>]" << std::endl;
        return 2;
    }

    int failures = 0;

    if (windowSession.isNotEmpty())
    {
        if (! lumora::harness::hasDisplay())
        {
            std::cerr << "--window needs an X display (run it through tools/gui/with-xvfb.sh)" << std::endl;
            return 2;
        }

        juce::VST3PluginFormat vst3;
        juce::VSTPluginFormat vst2;
        lumora::harness::CheckReport report;
        const auto run = [&] (juce::AudioPluginFormat& format, const juce::String& path)
        {
            if (! lumora::harness::runWindowScenario (windowSession, format, juce::File (path).getFullPathName(), shotFolder, report))
                report.expect (false, "a window session named " + windowSession + " (known: " + lumora::harness::windowScenarioNames().joinIntoString (", ") + ")");
        };
        for (const auto& path : vst3Paths)
            run (vst3, path);
        for (const auto& path : vst2Paths)
            run (vst2, path);

        std::cout << (report.failures() == 0 ? "all checks passed" : juce::String (report.failures()) + " checks failed") << std::endl;
        return report.failures() == 0 ? 0 : 1;
    }

    juce::VST3PluginFormat vst3;
    juce::VSTPluginFormat vst2;

    if (idleSeconds > 0.0)
    {
        for (const auto& path : vst3Paths)
            failures += lumora::harness::measureIdle (vst3, juce::File (path).getFullPathName(), idleSeconds);
        for (const auto& path : vst2Paths)
            failures += lumora::harness::measureIdle (vst2, juce::File (path).getFullPathName(), idleSeconds);
        return failures == 0 ? 0 : 1;
    }

    for (const auto& path : vst3Paths)
        failures += runChecks (vst3, juce::File (path).getFullPathName(), withUnit);

    for (const auto& path : vst2Paths)
        failures += runChecks (vst2, juce::File (path).getFullPathName(), withUnit);

    if (! vst3Paths.isEmpty() && ! vst2Paths.isEmpty())
        failures += checkSeparateInstanceTables (vst3, juce::File (vst3Paths[0]).getFullPathName(), vst2, juce::File (vst2Paths[0]).getFullPathName());

    std::cout << (failures == 0 ? "all checks passed" : juce::String (failures) + " checks failed") << std::endl;
    return failures == 0 ? 0 : 1;
}
