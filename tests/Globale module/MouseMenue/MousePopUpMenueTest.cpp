/*
 * Exercises an instance's right-click menu. opensMenu decides from the mouse buttons and the page
 * whether the menu appears, and BuildMenu lists fixed items plus the found units in a sub-menu.
 * PopupMenuResult stores the chosen id, and the next tick carries it out. A ScreenRecorder
 * captures every visible effect (message boxes, windows, pages sent to a browser, focus requests),
 * so the tests read what would have been shown. Choices reach GlobalData as the device address, a
 * used slot or a refresh request, and also reach the product log; the update search goes through
 * Workers to a scripted HTTP server.
 */
#include "Globale module/MouseMenue/MousePopUpMenue.h"
#include "Globale module/CallHome/CallHome.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/Helpers/Workers.h"
#include "Source/editor/windows/AboutUs.h"
#include "Source/editor/windows/Settings_Document.h"
#include "support/MessagePump.h"
#include "support/ScreenRecorder.h"
#include "support/ScriptedServer.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"

#include <gtest/gtest.h>

using namespace lumora::test;

namespace
{
/** The menu as lines of text: "id text", "---" for a separator, "> text [ ... ]" for a sub-menu. */
std::vector<std::string> describe (const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    juce::PopupMenu::MenuItemIterator items (menu);
    while (items.next())
    {
        const auto& item = items.getItem();
        if (item.isSeparator)
            lines.push_back ("---");
        else if (item.subMenu != nullptr)
        {
            std::string line = "> " + item.text.toStdString() + " [";
            // A sub-menu is described recursively and folded into one line, so a whole sub-menu
            // compares as a single string.
            for (const auto& entry : describe (*item.subMenu))
                line += " " + entry + ";";
            lines.push_back (line + " ]");
        }
        else
        {
            // Each plain item in any menu described must be enabled and unticked.
            EXPECT_TRUE (item.isEnabled) << item.text;
            EXPECT_FALSE (item.isTicked) << item.text;
            lines.push_back (std::to_string (item.itemID) + " " + item.text.toStdString());
        }
    }
    return lines;
}

// Members are built in declaration order: the recorder exists before anything could show, and the
// menu gets data and design that are already made. Destruction runs in reverse, so the menu goes
// first.
struct RightClickMenu : public ::testing::Test
{
    void findUnits (int count)
    {
        // Unit n gets 10.0.0.n in found slot n, and the count is set to match.
        for (int n = 1; n <= count; ++n)
            data.SetFoundIp (n, "10.0.0." + std::to_string (n));
        data.foundIpCount = count;
    }

    // Stands for the menu closing with an id, followed by the periodic tick that carries out the
    // stored choice.
    void choose (int id)
    {
        menu.PopupMenuResult (id);
        menu.tick();
    }

    // Reads back the LumoraRC log from the same data home folder the writer uses.
    static std::string productLog()
    {
        const juce::File home (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
        return readText (logFile (home, "LumoraRC"));
    }

    ScreenRecorder screen;
    ProductDesign design;
    GlobalData data { &design };
    Workers workers;
    MousePopUpMenue menu { &data, &design, workers };
};
}

TEST (RightClick, OpensTheMenuOnlyForTheRightButtonOutsideThePresetPage)
{
    // A right click opens the menu even with shift held. The left or middle button alone never
    // opens it, and on the presets page even the right button opens nothing.
    const struct
    {
        juce::ModifierKeys buttons;
        GuiPage page;
        bool opens;
    } cases[] {
        { juce::ModifierKeys::rightButtonModifier, GuiPage::main, true },
        { juce::ModifierKeys::rightButtonModifier, GuiPage::notFound, true },
        { juce::ModifierKeys::rightButtonModifier, GuiPage::connecting, true },
        { juce::ModifierKeys::rightButtonModifier, GuiPage::presets, false },
        { juce::ModifierKeys::leftButtonModifier, GuiPage::main, false },
        { juce::ModifierKeys::middleButtonModifier, GuiPage::main, false },
        { juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier, GuiPage::main, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.buttons.getRawFlags() << " on page " << static_cast<int> (c.page));
        EXPECT_EQ (MousePopUpMenue::opensMenu (c.buttons, c.page), c.opens);
    }
}

LUMORA_THREADED_SUITE (RightClickMenu);

TEST_F (RightClickMenu, OffersTheFoundUnitsButTheOneInUse)
{
    // Fixed items keep their ids around a units sub-menu whose items number from 31, one id per
    // found position.
    const auto head = std::vector<std::string> { "8 Show IP Adress", "9 Open LumoraRC in browser" };
    const auto tail = std::vector<std::string> { "---", "12 Search for update", "---", "13 Preferences", "---", "20 About" };

    const struct
    {
        int found;
        std::string inUse;
        std::string units;
    } cases[] {
        { 3, "10.0.0.2", "> Change LumoraRC [ 31 10.0.0.1; 33 10.0.0.3; ]" },
        { 0, "10.0.0.2", "> Change LumoraRC [ ]" },
        { 2, "", "> Change LumoraRC [ 31 10.0.0.1; 32 10.0.0.2; ]" },
        { 12, "10.0.0.1", "> Change LumoraRC [ 32 10.0.0.2; 33 10.0.0.3; 34 10.0.0.4; 35 10.0.0.5; 36 10.0.0.6; 37 10.0.0.7; 38 10.0.0.8; 39 10.0.0.9; 40 10.0.0.10; ]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.units);
        // Cleared first so slots from the previous case don't linger past the new count.
        data.foundIps.clear();
        findUnits (c.found);
        data.SetIP (c.inUse);

        auto expected = head;
        expected.push_back (c.units);
        expected.insert (expected.end(), tail.begin(), tail.end());
        EXPECT_EQ (describe (menu.BuildMenu()), expected);

        // getMenuIp returns the address behind positions 1..10, including the unit in use that the
        // menu hid. Past the found count, and for 0, it returns an empty string.
        for (int n = 1; n <= 10; ++n)
            EXPECT_EQ (menu.getMenuIp (n), n <= c.found ? "10.0.0." + std::to_string (n) : "");
        EXPECT_EQ (menu.getMenuIp (0), "");
    }
}

TEST_F (RightClickMenu, ChangesToTheChosenUnitAsTheMenuShowedIt)
{
    for (const bool master : { true, false })
    {
        SCOPED_TRACE (master ? "master" : "slave");
        // The same choice is checked as master and as slave, since only the used list should
        // differ between them.
        data.isMaster = master;
        data.SetUsedIp (1, "10.0.0.2");
        findUnits (3);
        data.SetIP ("10.0.0.2");
        menu.BuildMenu();

        // The list changes after the menu was shown; the choice keeps to what it showed.
        data.SetFoundIp (3, "10.0.0.99");
        choose (33);

        EXPECT_EQ (data.deviceIp.get(), "10.0.0.3");
        // Only a master rewrites slot 1 of the used list; as a slave, the slot keeps 10.0.0.2.
        EXPECT_EQ (data.usedIps.get (1), master ? "10.0.0.3" : "10.0.0.2");
        EXPECT_TRUE (data.refreshDeviceInfoRequest.take());
        // The switch is logged with code 23, the new address and the menu's source file.
        EXPECT_NE (productLog().find ("23:::10.0.0.3:::MousePopUpMenue"), std::string::npos) << productLog();
    }
}

TEST_F (RightClickMenu, ActsOnTheLastChoiceOnceAndOnNothingElse)
{
    findUnits (2);
    data.SetIP ("10.0.0.1");
    menu.BuildMenu();

    // A second choice before the tick replaces the first; the tick acts once.
    menu.PopupMenuResult (31);
    menu.PopupMenuResult (32);
    menu.tick();
    menu.tick();
    // 32 wins because the later choice replaced 31, and the second tick found nothing left to do.
    EXPECT_EQ (data.deviceIp.get(), "10.0.0.2");
    EXPECT_TRUE (data.refreshDeviceInfoRequest.take());

    // Ids that name no item, such as 30 just below the units and 41 just past the last unit id,
    // change nothing and raise no refresh.
    for (const int nothing : { 0, 7, 30, 41, 99 })
    {
        SCOPED_TRACE (nothing);
        choose (nothing);
        EXPECT_EQ (data.deviceIp.get(), "10.0.0.2");
        EXPECT_FALSE (data.refreshDeviceInfoRequest.isRaised());
    }

    // None of the ids chosen in this test opened a box, a window or a page.
    EXPECT_TRUE (screen.boxes.empty());
    EXPECT_TRUE (screen.windows.empty());
    EXPECT_TRUE (screen.openedPages().empty());
}

TEST_F (RightClickMenu, ShowsTheAddressAndOpensTheUnitsPage)
{
    data.SetIP ("10.0.0.7");
    choose (MousePopUpMenue::showIpAddressId);
    ASSERT_EQ (screen.boxes.size(), 1u);
    const auto& box = screen.boxes[0];
    // The box belongs to this instance, so it goes when the instance's windows go.
    EXPECT_EQ (box.owner, InstanceWindows::idOf (&data));
    EXPECT_EQ (box.options.getIconType(), juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (box.options.getTitle(), "IP address");
    EXPECT_EQ (box.options.getMessage(), "10.0.0.7");
    EXPECT_EQ (box.options.getNumButtons(), 1);

    choose (MousePopUpMenue::openInBrowserId);
    EXPECT_EQ (screen.openedPages(), std::vector<juce::String> { "http://10.0.0.7" });

    // Only a plain address reaches the browser launcher.
    for (const std::string address : { "", "10.0.0.7\r\n", "10.0.0.7\"; reboot; \"", "unit.example" })
    {
        SCOPED_TRACE (address);
        data.SetIP (address);
        choose (MousePopUpMenue::openInBrowserId);
    }
    // Empty text, trailing line ends, quoted commands and a host name are all refused, so only the
    // earlier page was opened.
    EXPECT_EQ (screen.openedPages().size(), 1u);
}

TEST_F (RightClickMenu, OpensANewWindowForEveryChoiceThatCloseWithTheInstance)
{
    data.SetSerial ("LUM0001234");
    choose (MousePopUpMenue::preferencesId);
    choose (MousePopUpMenue::preferencesId);
    choose (MousePopUpMenue::aboutId);

    // Repeating Preferences opens a second window instead of reusing the first, so three choices
    // give three windows.
    ASSERT_EQ (screen.windows.size(), 3u);
    for (int i = 0; i < 2; ++i)
    {
        auto* preferences = dynamic_cast<Settings_Document*> (screen.windows[static_cast<size_t> (i)].getComponent());
        ASSERT_NE (preferences, nullptr);
        EXPECT_EQ (preferences->getName(), "LumoraRC Preferences");
        EXPECT_EQ (preferences->getBounds().getWidth(), 420);
        EXPECT_EQ (preferences->getBounds().getHeight(), 240);
        EXPECT_EQ (preferences->getBackgroundColour(), juce::Colours::white);
    }

    auto* about = dynamic_cast<AboutUs*> (screen.windows[2].getComponent());
    ASSERT_NE (about, nullptr);
    EXPECT_EQ (about->getName(), "About");
    EXPECT_EQ (about->getWidth(), 300);
    EXPECT_EQ (about->getHeight(), 300);
    EXPECT_EQ (about->getSerialText(), "Serial number : LUM0001234");
    // Only the About window asked for focus; both preferences windows opened without it.
    EXPECT_EQ (screen.focusRequests, (std::vector<bool> { false, false, true }));
    // All three are registered under this instance's id, so they close together with it.
    EXPECT_EQ (InstanceWindows::count (InstanceWindows::idOf (&data)), 3);
}

TEST_F (RightClickMenu, SearchesForAnUpdateWithoutHoldingUpTheMessageThread)
{
    // The scripted reply reports no update, and the test expects a result box titled Perfect.
    ScriptedServer server ({ "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n\"version\":\"1_5_4\",\"update\":false,\"path\":\"/x\"" });
    design.updateHost = "http://127.0.0.1:" + std::to_string (server.port());
    data.SetSerial ("LUM0001234");

    choose (MousePopUpMenue::searchForUpdateId);
    // The message loop is pumped until the result box shows up, and exactly one POST under
    // /Plugin/ must have reached the server.
    ASSERT_TRUE (pumpMessagesUntil ([this]
                                    { return ! screen.boxes.empty(); }));

    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (server.requests()[0].rfind ("POST /Plugin/", 0), 0u);
    EXPECT_EQ (screen.boxes[0].options.getTitle(), "Perfect");
}

TEST_F (RightClickMenu, AnswerOfAMenuThatWasDeletedReachesNothing)
{
    auto shortLived = std::make_unique<MousePopUpMenue> (&data, &design, workers);
    // Two result callbacks are made from the same menu: one is answered while the menu lives, the
    // other only after it is gone.
    std::unique_ptr<juce::ModalComponentManager::Callback> answer (MousePopUpMenue::createResultCallback (*shortLived));
    std::unique_ptr<juce::ModalComponentManager::Callback> lateAnswer (MousePopUpMenue::createResultCallback (*shortLived));

    answer->modalStateFinished (MousePopUpMenue::preferencesId);
    shortLived->tick();
    // The first answer plus a tick opens one window.
    EXPECT_EQ (screen.windows.size(), 1u);

    shortLived.reset();
    // An answer arriving after the menu is destroyed must reach nothing: even once pending
    // messages are dispatched, no second window appears.
    lateAnswer->modalStateFinished (MousePopUpMenue::preferencesId);
    dispatchPendingMessages();
    EXPECT_EQ (screen.windows.size(), 1u);
}
