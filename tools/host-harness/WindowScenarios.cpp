#include "WindowScenarios.h"

#include "UnitSimulator.h"
#include "WindowSession.h"

#include "Globale module/GlobalData/ProductDesign.h"
#include "Source/editor/EditorLayout.h"
#include "platform/Sockets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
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
                const bool main = session.waitForMainPage (patience);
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
                report.expect (session.waitForMainPage (patience), "with an old firmware the main page still shows");
                session.runFor (1500ms);
                session.saveShot (prefix + "firmware" + suffix);
                options.firmware = "1.4.017";
            }

            {
                options.withUnit = false;
                WindowSession session (format, path, options, report);
                if (! session.isOpen())
                    return;
                report.expect (session.waitForNotFoundPage (patience), "without a unit the address entry shows");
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

    // Knob index to the unit's control number.
    constexpr int controlOf[] { 1, 3, 5, 7, 9, 2, 4, 6, 8 };

    /** A length of the window at the default size setting 0.1. */
    int at (float v) { return static_cast<int> (v * 0.1f + v); }

    /** The middle of a row's name in the preset column in place slot (0 to 2): each column is
        inset by 8, its table has a 1 pixel outline, a 28 pixel header and 22 pixel rows, and the
        names follow the icon column. */
    juce::Point<int> presetRow (int slot, int row)
    {
        const float columnX[] { 7.0f, 170.0f, 340.0f };
        return { at (columnX[slot]) + 8 + 1 + at (15) + 40, at (5) + 8 + 1 + 28 + 22 * row + 11 };
    }

    // The preset the user loads: knob i at (i + 1) / 10.
    float presetValue (int knob) { return static_cast<float> (knob + 1) / 10.0f; }

    juce::String presetText()
    {
        juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Root>\r\n");
        for (int knob = 0; knob < 9; ++knob)
            text << "  <Knob" << knob << ">" << presetValue (knob) << "</Knob" << knob << ">\r\n";
        return text + "</Root>\r\n";
    }

    juce::File presetRoot (const juce::File& home) { return home.getChildFile ("Documents/Quellmar/Presets/LumoraRC"); }

    /** The preset page's blue beside the columns; the main page is dark grey there. */
    bool showsPresetPage (const juce::Image& window)
    {
        const auto c = window.isValid() ? window.getPixelAt (at (560), at (60)) : juce::Colour();
        return c.getBlue() > c.getRed() + 40 && c.getBlue() > 80;
    }

    /** The preset page's picture over its plain blue between the column places and the gradient;
        the page decodes it on the workers once it shows, and draws the plain blue until then. */
    bool showsPresetPicture (const juce::Image& window)
    {
        return window.isValid() && window.getPixelAt (at (520), at (3)) != juce::Colour (0xff07305c);
    }

    /** A table in the column place rather than the page's blue, below the first rows. */
    bool showsColumn (const juce::Image& window, int slot)
    {
        const auto p = presetRow (slot, 3);
        const auto c = window.isValid() ? window.getPixelAt (p.x + 30, p.y) : juce::Colour();
        return c.isOpaque() && std::abs (c.getBlue() - c.getRed()) < 40;
    }

    /** The preset page as a user works it: "Presets", a folder, a preset that the unit must
        receive, "Save" under a new name beside it and a rename in place. */
    void workPresets (juce::AudioPluginFormat& format, const juce::String& path, const juce::File& shots, CheckReport& report)
    {
        const auto prefix = format.getName().toLowerCase() + "-presets-";

        WindowSession::Options options;
        options.shotFolder = shots;
        options.prepareHome = [] (const juce::File& home)
        {
            const auto root = presetRoot (home);
            root.getChildFile ("Bass").createDirectory();
            root.getChildFile ("Drums").createDirectory();
            root.getChildFile ("Drums/Kick.fxb").replaceWithText (presetText());
        };

        WindowSession session (format, path, options, report);
        if (! session.isOpen() || session.getUnit() == nullptr)
            return;

        const auto root = presetRoot (session.getHome());
        auto& unit = *session.getUnit();
        const auto& parameters = session.getPlugin().getParameters();

        report.expect (session.waitForMainPage (patience), "the main page shows");
        session.runFor (500ms);
        session.saveShot (prefix + "1-main");

        // "Presets" opens the page; the first column lists Bass and Drums.
        session.click (at (745) + at (50) / 2, at (5) + at (15) / 2);
        report.expect (session.runUntil ([&]
                                         { return showsPresetPage (session.capture()); },
                                         patience),
                       "\"Presets\" opens the preset page");
        report.expect (session.runUntil ([&]
                                         { return showsPresetPicture (session.capture()); },
                                         patience),
                       "the preset page shows its picture");
        session.saveShot (prefix + "2-page");

        const auto drums = presetRow (0, 1);
        session.click (drums.x, drums.y);
        report.expect (session.runUntil ([&]
                                         { return showsColumn (session.capture(), 1); },
                                         patience),
                       "a press on \"Drums\" opens it in the second column");
        session.saveShot (prefix + "3-folder");

        // A press on Kick.fxb loads it: the knobs take its values, and then the unit.
        const auto kick = presetRow (1, 0);
        session.click (kick.x, kick.y);
        const bool received = session.runUntil ([&]
                                                {
                                                    for (int knob = 0; knob < 9; ++knob)
                                                        if (std::abs (unit.getRow (controlOf[knob]).value - static_cast<int> (presetValue (knob) * 127.0f)) > 1)
                                                            return false;
                                                    return true; },
                                                patience);
        report.expect (received, "the unit received the nine values of Kick.fxb");
        report.expect (std::abs (parameters[8]->getValue() - presetValue (8)) < 0.006f, "the host sees them too");
        session.saveShot (prefix + "4-loaded");

        // "Save" under a typed name writes beside the loaded preset.
        session.clickToType (at (641) + 60, at (145 - 45) + at (15) / 2);
        session.pressKey ("ctrl+a");
        session.typeText ("Snare");
        session.saveShot (prefix + "5-name");
        session.click (at (641) + 60, at (145 - 25) + at (15) / 2);
        const auto snare = root.getChildFile ("Drums/Snare.fxb");
        const bool saved = session.runUntil ([&]
                                             { return snare.existsAsFile(); },
                                             patience);
        report.expect (saved, "\"Save\" writes Drums/Snare.fxb");
        session.runFor (300ms);
        const auto document = juce::XmlDocument::parse (snare);
        report.expect (document != nullptr && std::abs (document->getChildElementAllSubText ("Knob8", {}).getFloatValue() - presetValue (8)) < 0.01f,
                       "with the loaded values");
        session.saveShot (prefix + "6-saved");

        // A double click edits the name in place; Return renames the file.
        const auto second = presetRow (1, 1);
        session.doubleClick (second.x, second.y);
        session.pressKey ("ctrl+a");
        session.typeText ("Clap.fxb");
        session.saveShot (prefix + "7-renaming");
        session.pressKey ("Return");
        const auto clap = root.getChildFile ("Drums/Clap.fxb");
        report.expect (session.runUntil ([&]
                                         { return clap.existsAsFile() && ! snare.exists(); },
                                         patience),
                       "Snare.fxb is renamed to Clap.fxb");
        report.expect (root.getChildFile ("Drums/Kick.fxb").existsAsFile(), "and Kick.fxb is still there");
        session.runFor (300ms);
        session.saveShot (prefix + "8-renamed");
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
            report.expect (session.waitForMainPage (patience), "the main page shows");
            session.runFor (300ms);

            // The menu opens down and to the right of the click; below the window nothing else moves.
            const auto origin = session.getScreenPosition();
            const juce::Point<int> clickPoint (400, 60);
            const juce::Rectangle<int> menuArea (origin.x + clickPoint.x, origin.y + clickPoint.y, 320, 260);
            const auto belowWindow = menuArea.withTop (origin.y + session.getHeight() + 2);

            // A right click that comes while a window that just closed still holds the pointer can
            // be lost on a busy machine, as a user's would be: click again, a few times.
            const auto menuAppears = [&] (juce::Point<int> where, int button)
            {
                const auto before = captureScreen (belowWindow);
                const auto shown = [&]
                { return changedShare (before, captureScreen (belowWindow)) > 0.1f; };
                if (button != 3)
                {
                    session.click (where.x, where.y, button);
                    return session.runUntil (shown, 1s);
                }
                for (int attempt = 0; attempt < 3; ++attempt)
                {
                    session.click (where.x, where.y, button);
                    if (session.runUntil (shown, patience / 3))
                        return true;
                }
                return false;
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
                                                        patience);
            report.expect (addressShown, "\"Show IP Adress\" shows the unit's address in a box");
            session.runFor (300ms);
            session.saveScreenShot (prefix + "ip-address", juce::Rectangle<int> (480, 260).withCentre (centre));
            const auto okButton = centre + juce::Point<int> (0, 61) - origin; // the box's one button, below its text
            session.click (okButton.x, okButton.y);
            report.expect (session.runUntil ([&]
                                             { return changedShare (emptyCentre, captureScreen (screenCentre)) < 0.01f; },
                                             patience),
                           "the address box closes on its button");

            report.expect (menuAppears (clickPoint, 3), "the menu opens again");
            session.runFor (300ms);
            choose (2);
            const bool preferencesShown = session.runUntil ([&]
                                                            { return captureScreen (preferencesArea).getPixelAt (0, 0) == outline; },
                                                            patience);
            report.expect (preferencesShown, "\"Preferences\" opens the preferences window");
            session.runFor (300ms);
            const auto devicePage = session.saveScreenShot (prefix + "preferences-device", preferencesArea);

            const auto pluginTab = preferencesArea.getPosition() + juce::Point<int> (100, 25) - origin;
            // A freshly mapped window may miss a click on a busy machine: click again, a few times.
            bool pluginShown = false;
            for (int attempt = 0; attempt < 3 && ! pluginShown; ++attempt)
            {
                session.click (pluginTab.x, pluginTab.y);
                pluginShown = session.runUntil ([&]
                                                { return changedShare (devicePage, captureScreen (preferencesArea)) > 0.02f; },
                                                patience);
            }
            report.expect (pluginShown, "the \"Plugin\" tab shows the plug-in's preferences");
            session.runFor (200ms);
            session.saveScreenShot (prefix + "preferences-plugin", preferencesArea);

            report.expect (menuAppears (clickPoint, 3), "the menu opens a third time");
            session.runFor (300ms);
            choose (1);
            const bool aboutShown = session.runUntil ([&]
                                                      { return captureScreen (aboutArea).getPixelAt (150, 5) == aboutBand; },
                                                      patience);
            report.expect (aboutShown, "\"About\" opens the about box");
            session.runFor (300ms);
            session.saveScreenShot (prefix + "about", aboutArea);

            const auto closeButton = aboutArea.getPosition() + juce::Point<int> (151, 268) - origin;
            session.click (closeButton.x, closeButton.y);
            report.expect (session.runUntil ([&]
                                             { return captureScreen (aboutArea).getPixelAt (150, 5) != aboutBand; },
                                             patience),
                           "\"Close\" ends the about box");
            report.expect (captureScreen (preferencesArea).getPixelAt (0, 0) == outline, "the preferences window stays open when the about box closes");
        }

        report.expect (waitWithoutSession ([&]
                                           { return captureScreen (preferencesArea).getPixelAt (0, 0) != outline; },
                                           patience),
                       "the preferences window closes when its plug-in instance goes");
    }

    constexpr int probeKnob = 2; // "High Freq": turned on a unit to see whether the host follows it

    /** Types an address into the four fields of the address entry, as a user does: a click into
        each field, then its digits. */
    void typeAddress (WindowSession& session, float size, const std::array<const char*, 4>& octets)
    {
        const auto plan = computeEditorLayout (size, ProductDesign());
        for (size_t i = 0; i < octets.size(); ++i)
        {
            session.clickToType (plan.ipEditors[i].getCentreX(), plan.ipEditors[i].getCentreY());
            session.typeText (octets[i]);
        }
    }

    void clickOk (WindowSession& session, float size)
    {
        const auto plan = computeEditorLayout (size, ProductDesign());
        session.click (plan.okButtons[0].getCentreX(), plan.okButtons[0].getCentreY());
    }

    int colourDistance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }

    /** Looks at an area of the screen until it has stayed the same for a while: what a busy
        machine maps first and paints later has been painted by then. Called from a condition. */
    class SettledArea
    {
    public:
        explicit SettledArea (juce::Rectangle<int> areaToWatch)
            : area (areaToWatch)
        {
        }

        bool operator()()
        {
            auto now = captureScreen (area);
            const auto time = std::chrono::steady_clock::now();
            if (! now.isValid())
                return false;
            if (! last.isValid() || changedShare (last, now) > 0.0f)
            {
                last = now;
                since = time;
                return false;
            }
            return time - since >= 200ms;
        }

        /** The settled picture. */
        const juce::Image& picture() const { return last; }

    private:
        juce::Rectangle<int> area;
        juce::Image last;
        std::chrono::steady_clock::time_point since;
    };

    /** Where the list of a device-choice dialog ends, looked for in the column x: the first thing
        above the buttons' row; -1 while the dialog shows no such thing (not drawn yet). */
    int listBottomIn (const juce::Image& image, int x)
    {
        if (! image.isValid())
            return -1;

        const auto background = image.getPixelAt (x, image.getHeight() - 12);
        for (int y = image.getHeight() - 13; y > image.getHeight() / 3; --y)
            if (colourDistance (image.getPixelAt (x, y), background) > 24)
                return y;
        return -1;
    }

    /** Whether a row of a menu's picture shows text in the span where the entries' texts begin. */
    bool rowShowsText (const juce::Image& menu, int column, int y)
    {
        if (y < 0 || y >= menu.getHeight())
            return false;
        const auto background = menu.getPixelAt (column, y);
        for (int x = column + 8; x < std::min (menu.getWidth(), column + 120); ++x)
            if (colourDistance (menu.getPixelAt (x, y), background) > 60)
                return true;
        return false;
    }

    enum class Pick
    {
        chosen, // the list shows the entry now
        notOffered, // the list's menu has no such entry
        failed // the list, its menu or the choice did not show
    };

    /** Picks an entry (from 1) of a device-choice dialog's list as a user does: a click opens the
        list's menu under it, with the chosen entry marked; a click on an entry takes it. Where the
        list and the entries lie is read from the screen: the list is the first thing above the
        buttons' row at a tenth of the width, and the marked entry's band gives the entries' height.
        Each look waits until the screen shows what it looks for: a busy machine draws late. The
        pick counts once the list shows another text than before. */
    Pick chooseEntry (WindowSession& session, juce::Rectangle<int> dialog, int entry)
    {
        const auto x = dialog.getWidth() / 10 + 3;
        int listBottom = -1;
        if (! session.runUntil ([&]
                                {
                                    listBottom = listBottomIn (captureScreen (dialog), x);
                                    return listBottom >= 0; },
                                patience))
            return Pick::failed;

        // The text of the list's box, left of its arrow: what the pick changes.
        const juce::Rectangle<int> listText (dialog.getX() + x + 6, dialog.getY() + listBottom - 14, dialog.getWidth() - 2 * x - 30, 10);
        const auto textBefore = captureScreen (listText);

        // Below the list, inside the dialog: what the menu covers while it is open; the column of
        // its marks lies left of the buttons, where the pointer that chose leaves nothing lit.
        const juce::Rectangle<int> below (dialog.getX(), dialog.getY() + listBottom + 1, dialog.getWidth(), 200);
        const auto covered = below.getIntersection (dialog);
        const auto column = dialog.getWidth() / 10 + 4; // left of the mark and the texts
        const auto markColumn = covered.withX (covered.getX() + column).withWidth (1);
        const auto withoutMenu = captureScreen (covered);
        const auto columnWithoutMenu = captureScreen (markColumn);

        session.clickOnScreen ({ dialog.getX() + x + 10, dialog.getY() + listBottom - 8 });

        int top = 10, bottom = 10;
        SettledArea menuArea (below);
        const auto menuShown = [&]
        {
            if (! menuArea() || changedShare (withoutMenu, captureScreen (covered)) < 0.05f)
                return false;

            const auto& menu = menuArea.picture();
            const auto marked = menu.getPixelAt (column, 10);
            top = 10;
            bottom = 10;
            while (top > 0 && colourDistance (menu.getPixelAt (column, top - 1), marked) < 8)
                --top;
            while (bottom < menu.getHeight() - 1 && colourDistance (menu.getPixelAt (column, bottom + 1), marked) < 8)
                ++bottom;
            const auto entryHeight = bottom - top + 1;
            if (entryHeight < 10 || entryHeight > 60)
                return false;

            // Painted, not just mapped: the marked entry shows its text.
            for (int x = column + 8; x < std::min (menu.getWidth(), column + 120); ++x)
                if (colourDistance (menu.getPixelAt (x, (top + bottom) / 2), marked) > 60)
                    return true;
            return false;
        };
        if (! session.runUntil (menuShown, patience))
            return Pick::failed;

        // The menu lists the units the plug-in heard; a click where it shows no entry chooses nothing.
        const auto entryHeight = bottom - top + 1;
        const auto entryY = top + (entry - 1) * entryHeight + entryHeight / 2;
        if (! rowShowsText (menuArea.picture(), column, entryY))
            return Pick::notOffered;

        session.clickOnScreen ({ below.getX() + column, below.getY() + entryY });

        // The menu goes again before anything it covered is looked at, and the list shows the entry.
        const bool menuGone = session.runUntil ([&]
                                                { return changedShare (columnWithoutMenu, captureScreen (markColumn)) < 0.02f; },
                                                patience);
        return menuGone && session.runUntil ([&]
                                             { return changedShare (textBefore, captureScreen (listText)) > 0.0f; },
                                             patience)
                   ? Pick::chosen
                   : Pick::failed;
    }

    /** Clicks a dialog's first (leftmost) button: the buttons sit centred in a row that ends at
        95 % of the height; the first pixel of that row that differs from the background is the
        first button's edge. Looks until the row shows a button. */
    bool clickFirstButton (WindowSession& session, juce::Rectangle<int> dialog)
    {
        const auto row = juce::roundToInt (static_cast<float> (dialog.getHeight()) * 0.95f) - 12;
        int edge = -1;
        const auto buttonShown = [&]
        {
            const auto image = captureScreen (dialog);
            if (! image.isValid())
                return false;

            const auto background = image.getPixelAt (8, row);
            for (int x = 9; x < image.getWidth() / 2 + 40; ++x)
            {
                if (colourDistance (image.getPixelAt (x, row), background) > 24)
                {
                    edge = x;
                    return true;
                }
            }
            return false;
        };
        if (! session.runUntil (buttonShown, patience))
            return false;

        session.clickOnScreen ({ dialog.getX() + edge + 14, dialog.getY() + row });
        return true;
    }

    /** Which units the plug-in asked for their state ("/info"), for a failed check's message. */
    juce::String mirroredUnits (WindowSession& session)
    {
        juce::StringArray asked;
        for (int link : { 1, 2 })
            if (auto* unit = session.getUnit (link))
            {
                const auto requests = unit->requests();
                asked.add ("unit " + juce::String (link) + ": " + juce::String (static_cast<int> (std::count (requests.begin(), requests.end(), "/info"))) + " \"/info\", "
                           + juce::String (static_cast<int> (unit->knobRequests().size())) + " knob requests");
            }
        return " (" + asked.joinIntoString ("; ") + ")";
    }

    enum class Answer
    {
        chosen,
        oneUnitHeard, // the dialog lists a single unit: start the session again
        failed
    };

    /** Waits for the dialog titled so, shows its first screenshot, picks the second entry and
        answers OK, as a user does; <shot>.png and <shot>-second-chosen.png go to the shot folder.
        Between the screenshot and the pick, beforeChoosing runs.

        The dialog lists the units whose discovery answers came while the plug-in listened (a
        second after its broadcast on each link). On a loaded machine the plug-in can hear one of
        the simulated units only, and then rightly offers that one: a click where the second entry
        would be chose nothing, and the first unit was mirrored. Such a session cannot show the
        choice of a second unit, and the caller starts another one. */
    Answer chooseSecondEntry (WindowSession& session, const juce::String& title, const juce::String& shot, const juce::String& why, CheckReport& report, const std::function<void()>& beforeChoosing = {})
    {
        const auto dialog = session.waitForWindowTitled (title, patience);
        report.expect (dialog.has_value(), why);
        if (! dialog)
            return Answer::failed;
        session.saveScreenShot (shot, *dialog);

        if (beforeChoosing)
            beforeChoosing();
        const auto pick = chooseEntry (session, *dialog, 2);
        if (pick == Pick::notOffered)
        {
            std::cout << "  note  the dialog lists one unit only: the plug-in's discovery heard one of the two simulated units; a new session starts" << std::endl;
            return Answer::oneUnitHeard;
        }
        report.expect (pick == Pick::chosen, "the dialog's list shows the second entry once it is picked");
        session.saveScreenShot (shot + "-second-chosen", *dialog);
        report.expect (clickFirstButton (session, *dialog), "the dialog's OK button is there");
        return Answer::chosen;
    }

    /** Sessions a choice scenario may take until the plug-in has heard both units. */
    constexpr int choiceAttempts = 3;

    /** With no unit answering the window offers the address entry; the user types the second
        unit's address and presses OK, and the plug-in mirrors that unit (not the first one, which
        also answers). */
    void enterAnAddress (juce::AudioPluginFormat& format, const juce::String& path, const juce::File& shots, CheckReport& report)
    {
        const auto prefix = format.getName().toLowerCase() + "-";
        WindowSession::Options options;
        options.withUnit = false;
        options.shotFolder = shots;

        WindowSession session (format, path, options, report);
        if (! session.isOpen())
            return;

        report.expect (session.waitForNotFoundPage (patience), "with no unit answering the address entry shows");
        auto* first = session.addUnit (1, "LUMORARC01");
        auto* second = session.addUnit (2, "LUMORARC02");
        if (first == nullptr || second == nullptr)
            return;

        typeAddress (session, options.sizeSetting, { "10", "201", "2", "2" });
        session.saveShot (prefix + "address-entry-typed");
        clickOk (session, options.sizeSetting);

        report.expect (session.waitForMainPage (patience), "OK with the second unit's address shows the main page");
        session.saveShot (prefix + "address-entry-found");
        report.expect (session.hostFollows (*second, probeKnob, 100, patience), "the plug-in mirrors the unit whose address was typed");
        const auto asked = first->requests();
        report.expect (std::find (asked.begin(), asked.end(), "/info") == asked.end() && first->knobRequests().empty(),
                       "the other unit is not mirrored (it was asked " + juce::String (static_cast<int> (asked.size())) + " pages, "
                           + juce::String (first->discoveryRequests()) + " discoveries)");
    }

    /** The device-choice dialogs a single instance meets, each answered as a user would:
        - the stored unit is missing and two others answer: choose the second, which is mirrored;
        - two units answer and neither proves itself during the search (their web pages fail
          meanwhile): choose the second in the several-units dialog, which is mirrored;
        - the stored unit is missing and one other answers: Escape leaves the address entry. */
    void chooseAUnit (juce::AudioPluginFormat& format, const juce::String& path, const juce::File& shots, CheckReport& report)
    {
        const auto prefix = format.getName().toLowerCase() + "-";
        WindowSession::Options options;
        options.shotFolder = shots;

        options.storedSerial = "LUMORARC09";
        options.unitCount = 2;
        for (int attempt = 1;; ++attempt)
        {
            WindowSession session (format, path, options, report);
            if (! session.isOpen())
                return;

            const auto answer = chooseSecondEntry (session, "Where is my LumoraRC", prefix + "dialog-usual-device-missing", "with the stored unit missing and two others answering, the plug-in asks", report);
            if (answer == Answer::oneUnitHeard && attempt < choiceAttempts)
                continue;
            report.expect (answer != Answer::oneUnitHeard, "the plug-in hears both units in one of " + juce::String (choiceAttempts) + " sessions");
            if (answer != Answer::chosen)
                return;

            report.expect (session.waitForMainPage (patience), "after the choice the main page shows");
            auto* second = session.getUnit (2);
            const bool follows = second != nullptr && session.hostFollows (*second, probeKnob, 90, patience);
            report.expect (follows, "the plug-in mirrors the second unit, as chosen" + (follows ? juce::String() : mirroredUnits (session)));
            break;
        }

        {
            options.storedSerial.clear();
            options.beforeLoading = [] (WindowSession& s)
            {
                for (int link : { 1, 2 })
                    if (auto* unit = s.getUnit (link))
                        unit->setPageOverride ("/dinfo", "HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\nError 404: page not found");
            };
            WindowSession session (format, path, options, report);
            if (! session.isOpen())
                return;

            // The units' pages work again by the time the user answers.
            const auto pagesBack = [&]
            {
                for (int link : { 1, 2 })
                    session.getUnit (link)->setPageOverride ("/dinfo", std::nullopt);
            };
            const auto answer = chooseSecondEntry (session, "More then one device found", prefix + "dialog-several-devices", "two units that do not prove themselves: the several-units dialog asks", report, pagesBack);
            report.expect (answer != Answer::oneUnitHeard, "the several-units dialog lists both units");
            if (answer != Answer::chosen)
                return;

            report.expect (session.waitForMainPage (patience), "after the choice the main page shows");
            auto* first = session.getUnit (1);
            auto* second = session.getUnit (2);
            const bool follows = session.hostFollows (*second, probeKnob, 80, patience);
            report.expect (follows, "the plug-in mirrors the second unit, as chosen" + (follows ? juce::String() : mirroredUnits (session)));
            const auto asked = first->requests();
            report.expect (std::find (asked.begin(), asked.end(), "/info") == asked.end(), "the first unit is not mirrored");
            options.beforeLoading = nullptr;
        }

        {
            options.storedSerial = "LUMORARC09";
            options.withUnit = false;
            options.beforeLoading = [] (WindowSession& s)
            { s.addUnit (2, "LUMORARC02"); };
            WindowSession session (format, path, options, report);
            if (! session.isOpen())
                return;

            const auto dialog = session.waitForWindowTitled ("Where is my LumoraRC", patience);
            report.expect (dialog.has_value(), "with the stored unit missing and one other answering, the plug-in asks");
            if (! dialog)
                return;
            session.saveScreenShot (prefix + "dialog-preset-device-missing", *dialog);
            session.pressKey ("Escape");

            report.expect (session.waitForNotFoundPage (patience), "Escape takes no unit: the address entry shows");
            report.expect (! session.isWindowShowing ("Where is my LumoraRC"), "the answered dialog is gone");
            const auto asked = session.getUnit (2)->requests();
            report.expect (std::find (asked.begin(), asked.end(), "/info") == asked.end(), "the unit that was not chosen is not mirrored");
        }
    }

    /** Light pixels in the line of the notice that the unit's changes cannot reach the plug-in:
        its white text over the dark panel. */
    int noticeLightPixels (const juce::Image& window, float size)
    {
        if (! window.isValid())
            return 0;
        const auto room = scaledRect (119, 4, 440, 11, size).getIntersection (window.getBounds());
        int light = 0;
        for (int y = room.getY(); y < room.getBottom(); ++y)
            for (int x = room.getX(); x < room.getRight(); ++x)
                light += window.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
        return light;
    }

    /** Another program holds the unit's state port: the unit answers and takes the host's
        changes, but its own changes cannot reach the plug-in, which says so on the main page at
        each size; once that program ends, the state comes and the notice goes. */
    void tellAStateThatCannotCome (juce::AudioPluginFormat& format, const juce::String& path, const juce::File& shots, CheckReport& report)
    {
        const auto prefix = format.getName().toLowerCase() + "-";

        for (const auto size : { 0.0f, 0.1f, 1.0f })
        {
            const auto suffix = "-size-" + sizeName (size);
            auto stranger = std::make_shared<platform::UdpSocket> (platform::UdpSocket::create());
            WindowSession::Options options;
            options.sizeSetting = size;
            options.shotFolder = shots;
            options.beforeLoading = [stranger, &report] (WindowSession& s)
            { report.expect (stranger->bind (0, s.getUnit()->config().statePort), "another program holds the unit's state port"); };

            WindowSession session (format, path, options, report);
            if (! session.isOpen())
                return;
            report.expect (session.waitForMainPage (patience), "the main page shows the unit it mirrors");
            const auto panelAlone = noticeLightPixels (session.capture(), size);

            const auto told = session.runUntil ([&]
                                                { return noticeLightPixels (session.capture(), size) > panelAlone + 20; },
                                                patience);
            report.expect (told, "the main page says that the unit's changes cannot reach the plug-in");
            session.saveShot (prefix + "state-silence" + suffix);

            if (size == 0.1f)
            {
                const auto before = session.getUnit()->knobRequests().size();
                session.getPlugin().getParameters()[0]->setValueNotifyingHost (0.25f);
                report.expect (session.runUntil ([&]
                                                 { return session.getUnit()->knobRequests().size() > before; },
                                                 patience),
                               "the host's changes still reach the unit");

                stranger->close();
                report.expect (session.runUntil ([&]
                                                 { return noticeLightPixels (session.capture(), size) <= panelAlone; },
                                                 patience),
                               "once that program ended, the state comes and the notice goes");
                report.expect (session.hostFollows (*session.getUnit(), 1, 77, patience), "and the unit's changes reach the host");
                session.saveShot (prefix + "state-silence-ended" + suffix);
            }
        }
    }

    struct Scenario
    {
        const char* name;
        void (*run) (juce::AudioPluginFormat&, const juce::String&, const juce::File&, CheckReport&);
    };

    const Scenario scenarios[] {
        { "pages", showPages },
        { "pages-default-size", showPagesAtTheDefaultSize },
        { "address-entry", enterAnAddress },
        { "choose-unit", chooseAUnit },
        { "presets", workPresets },
        { "menu", useTheRightClickMenu },
        { "state-silence", tellAStateThatCannotCome },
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
