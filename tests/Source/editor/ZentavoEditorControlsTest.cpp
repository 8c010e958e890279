#include "support/LoopbackUnit.h"
#include "support/MessagePump.h"
#include "support/OpenWindow.h"
#include "support/ShortLimits.h"
#include "support/TestFiles.h"
#include "support/UnitNetwork.h"

#include "Globale module/Load&Safe/LoadFiles.h"
#include "Globale module/TCPIP/TCP & IP.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>

using namespace lumora::test;
namespace sim = lumora::sim;

namespace
{
juce::File ipFileOf (LumoraRCProcessor& processor)
{
    return processor.getSafeAndLoad()->getSettingsFolder().value_or (juce::File()).getChildFile ("IP.txt");
}

/** How many searches have ended in this test's instances: each writes this line once. */
int searchesLogged()
{
    return countInLog ("LumoraRC", "CheckAndLoad Result");
}

/** Runs the messages that wait now, the click among them, and no timer tick that comes later. */
void dispatchWaitingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

juce::Button& okButton (ZentavoEditor& editor)
{
    return dynamic_cast<juce::Button&> (editor.getOkButton (0));
}

void typeAddress (ZentavoEditor& editor, const std::array<const char*, 4>& octets)
{
    for (int i = 0; i < 4; ++i)
        editor.getIpEditor (i).setText (octets[static_cast<size_t> (i)], false);
}

/** A window on the address entry (its own first search is over once it has loaded). */
void waitForAddressEntry (OpenWindow& window)
{
    ASSERT_TRUE (window.loaded);
    window.showPage (GuiPage::notFound);
}
}

TEST (ZentavoEditorControls, OkActsByTheFieldsTheInstanceRoleAndARunningSearch)
{
    struct Case
    {
        const char* name;
        bool slave;
        std::array<const char*, 4> octets;
        bool searchRunning;
        // Right after the click:
        GuiPage page;
        bool askedMaster;
        const char* storedAddress; // "IP.txt" and GlobalData; nullptr: left as it was
        bool toldNoAddress; // the address entry says that the typed address is none
        // Once the timer has seen the search end (not when the click was ignored):
        bool searched;
    };

    const Case cases[] {
        { "master, four fields: the address is stored and searched", false, { "10", "0", "0", "7" }, false, GuiPage::connecting, false, "10.0.0.7", false, true },
        { "leading zeros are decimal: stored without them", false, { "010", "000", "000", "007" }, false, GuiPage::connecting, false, "10.0.0.7", false, true },
        { "master, a field empty: the stored address is searched again", false, { "10", "", "0", "7" }, false, GuiPage::connecting, false, nullptr, false, true },
        { "slave, a field empty: the master is asked, nothing searched", true, { "", "", "", "" }, false, GuiPage::connecting, true, nullptr, false, false },
        { "slave, four fields: the slave searches its own address", true, { "192", "168", "001", "020" }, false, GuiPage::connecting, false, "192.168.1.20", false, true },
        { "an octet above 255: nothing stored or sent, and the entry says so", false, { "7", "0", "0", "256" }, false, GuiPage::notFound, false, nullptr, true, false },
        { "a search already runs: the click is ignored", false, { "10", "0", "0", "7" }, true, GuiPage::notFound, false, nullptr, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::optional<LumoraRCProcessor> master;
        if (c.slave)
            master.emplace();

        OpenWindow window;
        waitForAddressEntry (window);
        auto& data = window.data();
        ASSERT_EQ (data.isMaster.load(), ! c.slave);

        // The master's own first search writes the same log: it must be over before counting.
        if (master)
        {
            master->tick(); // starts the master's own first search if its timer has not yet
            ASSERT_TRUE (pumpMessagesUntil ([&]
                                            { return master->getGlobalData()->searchBusy == 0; },
                                            std::chrono::seconds (30)));
        }

        // A word left from an earlier try goes with the next click that is served.
        auto& statusLabel = dynamic_cast<juce::Label&> (window.editor->getStatusLabel (2));
        if (! c.searchRunning)
            statusLabel.setText (AddressEntry::noAddressText, juce::dontSendNotification);

        const auto ipFile = ipFileOf (window.processor);
        writeText (ipFile, "10.1.1.1");
        data.SetIP ("10.1.1.1");
        if (c.searchRunning)
            data.searchBusy = 1;
        const auto searchesBefore = searchesLogged();

        typeAddress (*window.editor, c.octets);
        okButton (*window.editor).triggerClick();

        if (c.page == GuiPage::connecting)
            ASSERT_TRUE (pumpMessagesUntil ([&]
                                            { return window.editor->getPage() == GuiPage::connecting; }));
        else
            dispatchWaitingMessages();

        EXPECT_EQ (window.editor->getPage(), c.page);
        EXPECT_EQ (data.guiState, c.page);
        EXPECT_EQ (data.askMasterForDevicesRequest.isRaised(), c.askedMaster);
        const std::string stored = c.storedAddress != nullptr ? c.storedAddress : "10.1.1.1";
        EXPECT_EQ (data.deviceIp.get(), stored);
        EXPECT_EQ (readText (ipFile), stored);
        EXPECT_EQ (statusLabel.getText() == AddressEntry::noAddressText, c.toldNoAddress) << statusLabel.getText();

        if (c.searchRunning || c.toldNoAddress)
        {
            // Nothing started: the address entry stays as it was, with its fields and "OK".
            EXPECT_EQ (searchesLogged(), searchesBefore);
            EXPECT_FALSE (data.deviceFinderRunning);
            data.searchBusy = 0;
            continue;
        }

        if (c.askedMaster)
        {
            // The slave waits for the master's offer; no search word is left raised for its window.
            EXPECT_TRUE (data.deviceFinderRunning);
            EXPECT_EQ (data.searchBusy, 0);
            continue;
        }

        // Nothing answers in this test's network: the search, if any, ends on the address entry.
        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return window.editor->getPage() == GuiPage::notFound && data.searchBusy == 0; },
                                        std::chrono::seconds (30)));
        EXPECT_FALSE (data.deviceConnected);
        EXPECT_EQ (searchesLogged(), searchesBefore + (c.searched ? 1 : 0));
    }
}

TEST (ZentavoEditorControls, AddressFieldsTakeAtMostThreeDigits)
{
    OpenWindow window;
    ASSERT_TRUE (window.loaded);
    auto& field = window.editor->getIpEditor (0);

    const std::pair<const char*, const char*> cases[] { { "192", "192" }, { "1a2.3", "123" }, { "25555", "255" }, { "-7 ", "7" }, { "x.y", "" } };
    for (auto [typed, kept] : cases)
    {
        SCOPED_TRACE (typed);
        field.clear();
        field.insertTextAtCaret (typed);
        EXPECT_EQ (field.getText(), kept);
    }
}

TEST (ZentavoEditorControls, ShowsTheUnitsMacAddressAndKeepsItWhenTheUnitFails)
{
    auto config = loopbackUnitConfig();
    config.mac = "00:1a:2b:3c:4d:5e";
    sim::UnitSimulator unit (config);
    ASSERT_TRUE (unit.start());

    OpenWindow window;
    ASSERT_TRUE (window.loaded);
    window.processor.getTcpip()->setPort (unit.httpPort());
    window.processor.getTcpip()->SetIP ("127.0.0.1");
    window.showPage (GuiPage::main);

    window.data().deviceInfoRequest.raise();
    window.editor->tick();
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return window.editor->getMacLabel (5).getText() == "5 e"; }));
    const char* const expected[] { "0 0", "1 a", "2 b", "3 c", "4 d", "5 e" };
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ (window.editor->getMacLabel (j).getText(), expected[j]);

    // A reply without a MAC address, then no reply at all: the labels keep their text.
    for (const auto behaviour : { sim::HttpBehaviour::notFound, sim::HttpBehaviour::refuse })
    {
        unit.setHttpBehaviour (behaviour);
        window.data().deviceInfoRequest.raise();
        window.editor->tick();
        pumpMessagesFor (std::chrono::milliseconds (300));
        EXPECT_EQ (window.editor->getMacLabel (0).getText(), "0 0");
        EXPECT_EQ (window.editor->getMacLabel (5).getText(), "5 e");
    }
}

TEST (ZentavoEditorControls, FirmwareCheckShowsTheNoticeForAnOldFirmwareAndTheAddressEntryForASilentUnit)
{
    struct Case
    {
        const char* firmware;
        sim::HttpBehaviour behaviour;
        GuiPage page;
        bool notice;
    };
    const Case cases[] {
        { "1.3.999", sim::HttpBehaviour::normal, GuiPage::main, true },
        { "1.4.017", sim::HttpBehaviour::refuse, GuiPage::notFound, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.firmware);
        auto config = loopbackUnitConfig();
        config.firmware = c.firmware;
        sim::UnitSimulator unit (config);
        ASSERT_TRUE (unit.start());
        unit.setHttpBehaviour (c.behaviour);

        OpenWindow window;
        ASSERT_TRUE (window.loaded);
        auto& tcpip = *window.processor.getTcpip();
        tcpip.setPort (unit.httpPort());
        tcpip.setLimits (shortLimits (std::chrono::seconds (5), std::chrono::seconds (5))); // a refusal ends at once
        tcpip.SetIP ("127.0.0.1");
        window.showPage (GuiPage::main);

        // The first tick that sees the unit connected starts the check; its answer comes back later.
        window.editor->tick();
        ASSERT_TRUE (window.editor->isFirmwareCheckStarted());
        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return window.editor->getPage() == c.page
                                                 && window.editor->getFirmwareLabel().getText().isNotEmpty() == c.notice; }));
        if (c.notice)
        {
            EXPECT_TRUE (window.editor->getFirmwareLabel().isVisible());
            EXPECT_TRUE (window.editor->getFirmwareLabel().getText().containsIgnoreCase ("firmware"));
        }
    }
}

// Against the simulated units in the runner's unit namespaces -----------------------------

namespace
{
class EditorSearch : public UnitNetwork
{
protected:
    /** The instance's window on the address entry, its own first search over, its device link
        set to the ports of the simulated units. */
    void openOnAddressEntry()
    {
        window.emplace();
        waitForAddressEntry (*window);
        linkToSimulatedUnits (*window);
    }

    /** Later searches of the window's instance meet the simulated units, on their ports. */
    static void linkToSimulatedUnits (OpenWindow& instance)
    {
        Broadcast::Timing timing;
        timing.localPort = studioPort;
        timing.unitPort = unitDiscoveryPort;
        timing.listenWindow = std::chrono::milliseconds (1000);
        timing.interfaceLimit = std::chrono::milliseconds (1500);
        instance.processor.getBroadcast()->setTiming (timing);

        auto limits = shortLimits (std::chrono::milliseconds (1000), std::chrono::milliseconds (2000));
        limits.reachability = std::chrono::milliseconds (300);
        instance.processor.getTcpip()->setLimits (limits);
        instance.processor.getTcpip()->setPort (unitHttpPort);
    }

    void TearDown() override
    {
        window.reset();
        UnitNetwork::TearDown();
    }

    std::optional<OpenWindow> window;
};
}

TEST_F (EditorSearch, TypedAddressOfTheSecondUnitConnectsToItWithOneSearchHoweverOftenOkIsClicked)
{
    auto& first = addUnit (1, "LUMORARC01");
    auto& second = addUnit (2, "LUMORARC02");
    openOnAddressEntry();
    auto& data = window->data();
    const auto searchesBefore = searchesLogged();

    typeAddress (*window->editor, { "10", "201", "2", "2" });
    for (int click = 0; click < 3; ++click)
        okButton (*window->editor).triggerClick();

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return window->editor->getPage() == GuiPage::main; },
                                    std::chrono::seconds (30)));
    EXPECT_EQ (data.deviceIp.get(), unitAddress (2));
    EXPECT_EQ (data.deviceSerial.get(), "LUMORARC02");
    EXPECT_TRUE (data.deviceConnected);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return data.searchBusy == 0; }));
    EXPECT_EQ (searchesLogged(), searchesBefore + 1);

    // The stored address was the right unit: the first unit was never asked for a page. (Its
    // discovery may come from the periodic device check that starts once the unit is connected.)
    EXPECT_TRUE (first.requests().empty());
    EXPECT_FALSE (second.requests().empty());
}

TEST_F (EditorSearch, EndsOnTheAddressEntryWhenTheOnlyUnitThatAnswersIsNotTheRightOne)
{
    // A unit that answers the discovery but whose page does not name this product.
    auto& stranger = addUnit (1, "LUMORARC01");
    stranger.setPageOverride ("/dinfo", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{model: \"ANOTHER\"}");
    openOnAddressEntry();
    auto& data = window->data();

    // The typed address does not answer; the discovery then meets only the stranger.
    typeAddress (*window->editor, { "10", "201", "1", "77" });
    okButton (*window->editor).triggerClick();

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return window->editor->getPage() == GuiPage::connecting; }));
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return window->editor->getPage() == GuiPage::notFound; },
                                    std::chrono::seconds (30)));
    EXPECT_FALSE (data.deviceConnected);
    EXPECT_FALSE (data.deviceFinderRunning);
    EXPECT_GE (stranger.discoveryRequests(), 1);
}

TEST_F (EditorSearch, ASecondInstanceWithoutAUnitShowsTheAddressEntryAndConnectsToATypedAddress)
{
    // The first instance searches on its first tick; nobody answers, and it ends on the address entry.
    OpenWindow first;
    ASSERT_TRUE (first.loaded);
    ASSERT_TRUE (first.data().isMaster);
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return first.editor->getPage() == GuiPage::notFound; },
                                    std::chrono::seconds (30)));

    // The second one asks the first for its units, is offered none and ends there too.
    const auto opened = std::chrono::steady_clock::now();
    window.emplace();
    ASSERT_TRUE (window->loaded);
    auto& data = window->data();
    ASSERT_FALSE (data.isMaster);
    const bool reached = pumpMessagesUntil ([&]
                                            { return window->editor->getPage() == GuiPage::notFound; },
                                            std::chrono::seconds (30));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - opened);
    std::printf ("The second window %s the address entry %lld ms after it opened (goal: 2000 ms).\n",
                 reached ? "reached" : "had not reached",
                 static_cast<long long> (took.count()));
    RecordProperty ("addressEntryAfterMs", static_cast<int> (took.count()));
    ASSERT_TRUE (reached) << "still on page " << pageCode (window->editor->getPage());
    EXPECT_FALSE (data.deviceFinderRunning);
    EXPECT_FALSE (data.deviceConnected);

    // The address entry shows its fields and "OK".
    window->snapshot();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (window->editor->getIpEditor (i).isVisible()) << i;
    EXPECT_TRUE (okButton (*window->editor).isVisible());

    // A unit's address typed there connects the second instance to it.
    addUnit (2, "LUMORARC02");
    linkToSimulatedUnits (*window);
    typeAddress (*window->editor, { "10", "201", "2", "2" });
    okButton (*window->editor).triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return window->editor->getPage() == GuiPage::main; },
                                    std::chrono::seconds (30)));
    EXPECT_EQ (data.deviceIp.get(), unitAddress (2));
    EXPECT_EQ (data.deviceSerial.get(), "LUMORARC02");
    EXPECT_TRUE (data.deviceConnected);

    // The second instance goes before the first, as it came after it.
    window.reset();
}
