#include "WindowScenarios.h"

#include "UnitSimulator.h"
#include "WindowSession.h"

#include <iostream>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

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

    /** The share of pixels (0..1) that differ between two captures of the same area. */
    float changedShare (const juce::Image& before, const juce::Image& after)
    {
        if (! before.isValid() || ! after.isValid() || before.getBounds() != after.getBounds())
            return 0.0f;

        int changed = 0;
        for (int y = 0; y < before.getHeight(); ++y)
            for (int x = 0; x < before.getWidth(); ++x)
                if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                    ++changed;
        return static_cast<float> (changed) / static_cast<float> (before.getWidth() * before.getHeight());
    }

    /** Runs the harness's message loop, without a session, until condition holds or the time is up. */
    bool waitWithoutSession (const std::function<bool()>& condition, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (2ms);
        }
        return true;
    }

    /** The right-click menu and the windows it opens, in the order a user meets them: a right
        click on the main page opens the menu (a left click does not), "Preferences" opens the
        preferences window with its two tabs, "About" the about box, whose "Close" ends it; the
        windows that are still open close when the plug-in instance goes. */
    void useTheRightClickMenu (juce::AudioPluginFormat& format, const juce::String& path, const juce::File& shots, CheckReport& report)
    {
        const auto prefix = format.getName().toLowerCase() + "-";
        WindowSession::Options options;
        options.shotFolder = shots;

        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        report.expect (display != nullptr, "the display's size is known");
        if (display == nullptr)
            return;

        // Both windows open centred on the display.
        const auto centre = display->userArea.getCentre();
        const auto preferencesArea = juce::Rectangle<int> (centre.x - 210, centre.y - 120, 420, 240);
        const auto aboutArea = juce::Rectangle<int> (centre.x - 150, centre.y - 150, 300, 300);
        const juce::Colour outline (0xff808080), aboutBand (0xff07305c);

        {
            WindowSession session (format, path, options, report);
            if (! session.isOpen())
                return;
            report.expect (session.waitForMainPage (20s), "the main page shows");
            session.runFor (300ms);

            // The menu opens down and to the right of the click; below the window nothing else moves.
            const auto origin = session.getScreenPosition();
            const juce::Point<int> clickPoint (400, 60);
            const juce::Rectangle<int> menuArea (origin.x + clickPoint.x, origin.y + clickPoint.y, 320, 260);
            const auto belowWindow = menuArea.withTop (origin.y + session.getHeight() + 2);

            const auto menuAppears = [&] (juce::Point<int> where, int button)
            {
                const auto before = captureScreen (belowWindow);
                session.click (where.x, where.y, button);
                return session.runUntil ([&]
                                         { return changedShare (before, captureScreen (belowWindow)) > 0.1f; },
                                         button == 3 ? 10s : 1s);
            };
            // The first "Up" highlights the last item whether or not the pointer highlighted the
            // first one, and keys step over the disabled "Change ..." (its only unit is in use):
            // About 1, Preferences 2, Search for update 3, Open ... in browser 4, Show IP Adress 5.
            const auto choose = [&] (int itemsUp)
            {
                for (int i = 0; i < itemsUp; ++i)
                    session.pressKey ("Up");
                session.pressKey ("Return");
            };

            // The left click lands on bare panel, away from the buttons.
            report.expect (! menuAppears ({ 560, 150 }, 1), "a left click opens no menu");
            report.expect (menuAppears (clickPoint, 3), "a right click opens the menu");
            session.runFor (300ms);
            session.saveScreenShot (prefix + "menu", menuArea);

            const auto screenCentre = juce::Rectangle<int> (200, 100).withCentre (centre);
            const auto emptyCentre = captureScreen (screenCentre);
            choose (5);
            const bool addressShown = session.runUntil ([&]
                                                        { return changedShare (emptyCentre, captureScreen (screenCentre)) > 0.2f; },
                                                        10s);
            report.expect (addressShown, "\"Show IP Adress\" shows the unit's address in a box");
            session.runFor (300ms);
            session.saveScreenShot (prefix + "ip-address", juce::Rectangle<int> (480, 260).withCentre (centre));
            const auto okButton = centre + juce::Point<int> (0, 61) - origin; // the box's one button, below its text
            session.click (okButton.x, okButton.y);
            report.expect (session.runUntil ([&]
                                             { return changedShare (emptyCentre, captureScreen (screenCentre)) < 0.01f; },
                                             10s),
                           "the address box closes on its button");

            report.expect (menuAppears (clickPoint, 3), "the menu opens again");
            session.runFor (300ms);
            choose (2);
            const bool preferencesShown = session.runUntil ([&]
                                                            { return captureScreen (preferencesArea).getPixelAt (0, 0) == outline; },
                                                            10s);
            report.expect (preferencesShown, "\"Preferences\" opens the preferences window");
            session.runFor (300ms);
            const auto devicePage = session.saveScreenShot (prefix + "preferences-device", preferencesArea);

            const auto pluginTab = preferencesArea.getPosition() + juce::Point<int> (100, 25) - origin;
            session.click (pluginTab.x, pluginTab.y);
            const bool pluginShown = session.runUntil ([&]
                                                       { return changedShare (devicePage, captureScreen (preferencesArea)) > 0.02f; },
                                                       10s);
            report.expect (pluginShown, "the \"Plugin\" tab shows the plug-in's preferences");
            session.runFor (200ms);
            session.saveScreenShot (prefix + "preferences-plugin", preferencesArea);

            report.expect (menuAppears (clickPoint, 3), "the menu opens a third time");
            session.runFor (300ms);
            choose (1);
            const bool aboutShown = session.runUntil ([&]
                                                      { return captureScreen (aboutArea).getPixelAt (150, 5) == aboutBand; },
                                                      10s);
            report.expect (aboutShown, "\"About\" opens the about box");
            session.runFor (300ms);
            session.saveScreenShot (prefix + "about", aboutArea);

            const auto closeButton = aboutArea.getPosition() + juce::Point<int> (151, 268) - origin;
            session.click (closeButton.x, closeButton.y);
            report.expect (session.runUntil ([&]
                                             { return captureScreen (aboutArea).getPixelAt (150, 5) != aboutBand; },
                                             10s),
                           "\"Close\" ends the about box");
            report.expect (captureScreen (preferencesArea).getPixelAt (0, 0) == outline, "the preferences window stays open when the about box closes");
        }

        report.expect (waitWithoutSession ([&]
                                           { return captureScreen (preferencesArea).getPixelAt (0, 0) != outline; },
                                           10s),
                       "the preferences window closes when its plug-in instance goes");
    }

    struct Scenario
    {
        const char* name;
        void (*run) (juce::AudioPluginFormat&, const juce::String&, const juce::File&, CheckReport&);
    };

    const Scenario scenarios[] {
        { "pages", showPages },
        { "pages-default-size", showPagesAtTheDefaultSize },
        { "menu", useTheRightClickMenu },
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
