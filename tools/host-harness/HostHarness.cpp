// lumora_host_harness: a headless host that loads the built LumoraRC plug-ins and checks what a host
// sees of them.
//
//   lumora_host_harness [--vst3 <bundle>] [--vst2 <library>] [--with-unit]
//
// With --with-unit it also plays a unit in the runner's first unit namespace and checks that the
// host sees the unit's front panel both ways.
//
// Exit status 0 when every check passed.

#include "NetworkIsolation.h"
#include "PluginChecks.h"
#include "UnitChecks.h"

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
}

int main (int argc, char* argv[])
{
    // The plug-in searches for its unit on every interface as soon as it is constructed.
    lumora::tools::refuseToStartUnlessIsolated ("lumora_host_harness");

    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray vst3Paths, vst2Paths;
    bool withUnit = false;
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
        else
        {
            std::cerr << "unknown option " << option << std::endl;
            return 2;
        }
    }

    if (vst3Paths.isEmpty() && vst2Paths.isEmpty())
    {
        std::cerr << "usage: lumora_host_harness [--vst3 <bundle>] [--vst2 <library>] [--with-unit]" << std::endl;
        return 2;
    }

    int failures = 0;

    juce::VST3PluginFormat vst3;
    for (const auto& path : vst3Paths)
        failures += runChecks (vst3, juce::File (path).getFullPathName(), withUnit);

    juce::VSTPluginFormat vst2;
    for (const auto& path : vst2Paths)
        failures += runChecks (vst2, juce::File (path).getFullPathName(), withUnit);

    std::cout << (failures == 0 ? "all checks passed" : juce::String (failures) + " checks failed") << std::endl;
    return failures == 0 ? 0 : 1;
}
