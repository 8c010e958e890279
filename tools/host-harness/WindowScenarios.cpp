#include "WindowScenarios.h"

#include "UnitSimulator.h"
#include "WindowSession.h"

#include <iostream>

namespace lumora::harness
{
namespace
{
    using namespace std::chrono_literals;

    juce::String sizeName (float size)
    {
        return juce::String (size, 1).replaceCharacter ('.', '_');
    }

    /** The pages a user meets, at the smallest, the default and a large size: the loading picture
        and the main page with a unit, the main page with the firmware notice for an old
        firmware, and the address entry when no unit answers. */
    void showPagesAt (std::initializer_list<float> sizes, juce::AudioPluginFormat& format, const juce::String& path, const juce::File& shots, CheckReport& report)
    {
        const auto prefix = format.getName().toLowerCase() + "-";

        for (const auto size : sizes)
        {
            const auto suffix = "-size-" + sizeName (size);
            WindowSession::Options options;
            options.sizeSetting = size;
            options.shotFolder = shots;

            {
                WindowSession session (format, path, options, report);
                if (! session.isOpen())
                    return;
                const auto loading = session.saveShot (prefix + "loading" + suffix);
                report.expect (loading.isValid() && loading.getPixelAt (3, 3) == juce::Colours::black, "the window opens black while its pictures load");

                const auto started = std::chrono::steady_clock::now();
                const bool main = session.waitForMainPage (20s);
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - started).count();
                report.expect (main, "the main page shows the unit's front panel (" + juce::String (ms) + " ms)");
                report.expect (session.getWidth() == static_cast<int> (800.0f * size + 800.0f), "the window is " + juce::String (session.getWidth()) + " wide at size " + juce::String (size));
                session.runFor (500ms);
                session.saveShot (prefix + "main" + suffix);
            }

            {
                options.firmware = "1.3.999";
                WindowSession session (format, path, options, report);
                if (! session.isOpen())
                    return;
                report.expect (session.waitForMainPage (20s), "with an old firmware the main page still shows");
                session.runFor (1500ms);
                session.saveShot (prefix + "firmware" + suffix);
                options.firmware = "1.4.017";
            }

            {
                options.withUnit = false;
                WindowSession session (format, path, options, report);
                if (! session.isOpen())
                    return;
                report.expect (session.waitForNotFoundPage (30s), "without a unit the address entry shows");
                session.runFor (300ms);
                session.saveShot (prefix + "notfound" + suffix);
                options.withUnit = true;
            }
        }
    }

    void showPages (juce::AudioPluginFormat& format, const juce::String& path, const juce::File& shots, CheckReport& report)
    {
        showPagesAt ({ 0.0f, 0.1f, 1.0f }, format, path, shots, report);
    }

    void showPagesAtTheDefaultSize (juce::AudioPluginFormat& format, const juce::String& path, const juce::File& shots, CheckReport& report)
    {
        showPagesAt ({ 0.1f }, format, path, shots, report);
    }

    struct Scenario
    {
        const char* name;
        void (*run) (juce::AudioPluginFormat&, const juce::String&, const juce::File&, CheckReport&);
    };

    const Scenario scenarios[] {
        { "pages", showPages },
        { "pages-default-size", showPagesAtTheDefaultSize },
    };
}

bool runWindowScenario (const juce::String& name, juce::AudioPluginFormat& format, const juce::String& path, const juce::File& shotFolder, CheckReport& report)
{
    for (const auto& scenario : scenarios)
    {
        if (name == scenario.name)
        {
            std::cout << "== window session \"" << name << "\" in " << format.getName() << ": " << path << std::endl;
            scenario.run (format, path, shotFolder, report);
            return true;
        }
    }
    return false;
}

juce::StringArray windowScenarioNames()
{
    juce::StringArray names;
    for (const auto& scenario : scenarios)
        names.add (scenario.name);
    return names;
}
}
