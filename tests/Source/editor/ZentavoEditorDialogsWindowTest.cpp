/*
 * Tests the device-choice dialogs that the window opens when a search needs the user to pick a
 * unit. WindowAsking builds an open window on the connecting page. It has three discovered units
 * and a fake unit that answers. ask() raises one of GlobalData's request flags and ticks the
 * editor so that the dialog for an owner slot appears. answer() or the Escape key then plays the
 * user's part, and pumpMessagesUntil waits for the result, which lands on later messages and
 * ticks. The cases cover each dialog's texts and buttons, what OK adopts, what Cancel, Escape and
 * an empty list leave behind, a replaced dialog, a closed window, and a slave answering a master's
 * offer.
 */
#include "support/FakeUnit.h"
#include "support/MessagePump.h"
#include "support/OpenWindow.h"
#include "support/TestFiles.h"

#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/Load&Safe/LoadFiles.h"
#include "Globale module/PluginCommunication/PluginCommunication.h"
#include "Globale module/TCPIP/TCP & IP.h"

#include <gtest/gtest.h>

using namespace lumora::test;

namespace
{
using RequestMember = RequestFlag GlobalData::*;

/** A window on the connecting page while its search waits for the user, with three units in the
    lists a discovery fills. */
struct WindowAsking : OpenWindow
{
    // Sets up the state a search leaves when it asks the user. The lists are filled, the serial
    // held before asking is set, the connecting page is shown and the finder is marked as running.
    // The tests later expect adopting or cancelling to clear the finder flag.
    WindowAsking()
    {
        // Whatever unit is adopted answers the instance at once, so adopted means connected.
        unit.setRows (plainRows());
        processor.setUnitLink (unit.makeLink());

        // Three units, because the entry checks assert exactly three entries.
        fillLists ({ "10.201.1.2", "10.201.2.2", "10.201.3.2" });
        // A serial unlike any found one, so the cancel cases can tell that the serial held before
        // asking was kept.
        data().SetSerial ("LUMORARC00");
        showPage (GuiPage::connecting);
        data().deviceFinderRunning = true;
    }

    // Writes each address both into the shared data's found lists and into the broadcast answers
    // the discovery returns, so the dialog and the adoption see the same units. Found slots and
    // answer slots count from 1, and deviceNames counts from 0. For example, the second address
    // goes to slot 2, deviceNames index 1, the name "Studio 2", and a serial ending in 2.
    void fillLists (const std::vector<std::string>& addresses)
    {
        Broadcast::DiscoveryResult heard;
        for (size_t i = 0; i < addresses.size(); ++i)
        {
            const auto index = static_cast<int> (i) + 1;
            data().SetFoundName (index, addresses[i]);
            data().SetFoundSerial (index, "LUMORARC1" + std::to_string (index));
            data().deviceNames.set (index - 1, "Studio " + std::to_string (index));
            heard.ips[i + 1] = addresses[i];
            heard.names[i + 1] = "LUMORARC1" + std::to_string (index);
        }
        // The answer count matches the entries written; the empty-list case later sets answerCount
        // to 0 by hand.
        heard.count = static_cast<int> (addresses.size());
        processor.getBroadcast()->setAnswers (heard);
        data().answerCount = static_cast<int> (addresses.size());
    }

    /** Raises the request and lets the window's next tick open the dialog. */
    juce::AlertWindow* ask (RequestMember request, int owner)
    {
        (data().*request).raise();
        editor->tick();
        // Null when the tick opened no dialog for this owner; every caller asserts that it is
        // non-null.
        return editor->getDeviceDialog (owner);
    }

    // Answers instantly once linked in the constructor, so adopting a unit connects at once.
    FakeUnitControl unit;

    // The address file in the processor's settings folder; tests read it to see whether an
    // adoption wrote it.
    juce::File ipFile() { return processor.getSafeAndLoad()->getSettingsFolder().value_or (juce::File()).getChildFile ("IP.txt"); }
};

// Finds a direct child button by its exact text, and returns null when none matches.
juce::TextButton* buttonOf (juce::AlertWindow& dialog, const juce::String& text)
{
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// The texts of the dialog's combo box named "device", in list order; empty when the dialog has no
// such box.
juce::StringArray entriesOf (juce::AlertWindow& dialog)
{
    juce::StringArray entries;
    if (auto* list = dialog.getComboBoxComponent ("device"))
        for (int i = 0; i < list->getNumItems(); ++i)
            entries.add (list->getItemText (i));
    return entries;
}

/** Answers as the user does: picks the entry (from 1) and clicks the button. */
void answer (juce::AlertWindow& dialog, int entry, const juce::String& buttonText)
{
    // Entry 0 leaves the preselected first item as it is; entry n selects index n - 1, so entry 2
    // picks the second item.
    if (entry > 0)
        dialog.getComboBoxComponent ("device")->setSelectedItemIndex (entry - 1);
    auto* button = buttonOf (dialog, buttonText);
    // ASSERT_NE in a void helper returns only from this helper, and the calling test goes on after
    // the failure.
    ASSERT_NE (button, nullptr) << buttonText;
    button->triggerClick();
}

/** How many slave hand-overs have ended in this test: each writes this line once. */
int handOversEnded()
{
    // Counts matching lines in the log, so callers compare with a count taken before answering
    // rather than with a fixed number.
    return countInLog ("Pellido", "Receive Ip Thread ended");
}

// Saves a PNG of the dialog for looking at by eye. The old file is deleted first because
// juce::FileOutputStream writes after the end of an existing file.
void saveDialogPicture (juce::AlertWindow& dialog, const juce::String& name)
{
    const juce::File folder (LUMORA_WINDOW_SHOTS_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile ("dialog-" + name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (stream.openedOk() && png.writeImageToStream (dialog.createComponentSnapshot (dialog.getLocalBounds()), stream)) << file.getFullPathName();
}
}

// One case per request flag. Each case gives the owner slot that holds the dialog, its title, its
// first entry, its buttons, and whether it draws with a look other than the default.
TEST (DeviceChoiceDialogs, EachRequestOpensItsDialogWithItsTextsEntriesAndButtons)
{
    struct Case
    {
        const char* name;
        RequestMember request;
        int owner;
        juce::String title;
        juce::String firstEntry;
        juce::StringArray buttons;
        bool okLook;
    };
    const Case cases[] {
        { "several-devices", &GlobalData::chooseDeviceDialogRequest, DeviceChoiceDialog::firstOwner, "More then one device found", "10.201.1.2", { "OK" }, true },
        { "usual-device-missing", &GlobalData::usualDeviceMissingDialogRequest, DeviceChoiceDialog::secondOwner, "Where is my LumoraRC", "Device Name : Studio 1 Serial : LUMORARC11 Ip : 10.201.1.2", { "OK", "Cancel" }, false },
        { "preset-device-missing", &GlobalData::presetDeviceMissingDialogRequest, DeviceChoiceDialog::secondOwner, "Where is my LumoraRC", "Device Name : Studio 1 Serial : LUMORARC11 Ip : 10.201.1.2", { "OK", "Cancel" }, false },
        { "all-occupied", &GlobalData::allOccupiedDialogRequest, DeviceChoiceDialog::firstOwner, "More then one device found", "10.201.1.2", { "OK" }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh window per case, so no dialog, flag or pending choice carries over.
        WindowAsking window;
        ASSERT_TRUE (window.loaded);
        EXPECT_FALSE (window.data().devicePendingChoice);

        auto* dialog = window.ask (c.request, c.owner);
        ASSERT_NE (dialog, nullptr);
        // The tick lowers the flag it served, so the same request does not open a second dialog on
        // the next tick.
        EXPECT_FALSE ((window.data().*c.request).isRaised());
        EXPECT_TRUE (window.data().devicePendingChoice);
        EXPECT_TRUE (dialog->isCurrentlyModal());
        EXPECT_TRUE (dialog->isShowing());
        EXPECT_EQ (dialog->getName(), c.title);
        // The description starts with the title, then a full stop and a space.
        EXPECT_TRUE (dialog->getDescription().startsWith (c.title + ". "));

        // The several-devices and all-occupied dialogs list bare addresses. The device-missing
        // dialogs list name, serial and address in one entry.
        const auto entries = entriesOf (*dialog);
        ASSERT_EQ (entries.size(), 3);
        EXPECT_EQ (entries[0], c.firstEntry);
        // The first item is preselected, which answer() with entry 0 relies on.
        EXPECT_EQ (dialog->getComboBoxComponent ("device")->getSelectedItemIndex(), 0);

        EXPECT_EQ (dialog->getNumButtons(), c.buttons.size());
        for (const auto& text : c.buttons)
            EXPECT_NE (buttonOf (*dialog, text), nullptr) << text;
        // True only where a case expects a look of its own; in the others the dialog keeps the
        // default look.
        EXPECT_EQ (&dialog->getLookAndFeel() != &juce::LookAndFeel::getDefaultLookAndFeel(), c.okLook);

        saveDialogPicture (*dialog, c.name);
    }
}

// For entries 1 to 3, OK adopts the unit the entry showed when the dialog opened, even after a
// later discovery refilled the lists.
TEST (DeviceChoiceDialogs, OkAdoptsTheUnitTheChosenEntryShowedOnce)
{
    for (const int entry : { 1, 2, 3 })
    {
        SCOPED_TRACE (entry);
        WindowAsking window;
        ASSERT_TRUE (window.loaded);
        auto* dialog = window.ask (&GlobalData::chooseDeviceDialogRequest, DeviceChoiceDialog::firstOwner);
        ASSERT_NE (dialog, nullptr);

        // A discovery while the dialog is open does not change which unit an entry stands for.
        window.fillLists ({ "10.201.7.7", "10.201.8.8", "10.201.9.9" });

        // The answer closes the dialog; the window's next tick adopts the unit.
        auto& data = window.data();
        answer (*dialog, entry, "OK");
        // The adoption happens on later ticks, so the test pumps messages until the pending choice
        // is cleared.
        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return ! data.devicePendingChoice; }));
        EXPECT_EQ (window.editor->getChosenDeviceIndex(), entry);
        EXPECT_EQ (window.editor->getDeviceDialog (DeviceChoiceDialog::firstOwner), nullptr);

        // The constructor's n-th address has n as its third group; the refilled addresses must not
        // appear.
        const auto address = "10.201." + std::to_string (entry) + ".2";
        EXPECT_EQ (data.deviceIp.get(), address);
        EXPECT_EQ (window.processor.getTcpip()->GetIP(), address);
        // The adopted address is also written to the settings file.
        EXPECT_EQ (readText (window.ipFile()), address);
        EXPECT_EQ (data.deviceSerial.get(), "LUMORARC1" + std::to_string (entry));
        EXPECT_TRUE (data.deviceConnected);
        EXPECT_FALSE (data.deviceFinderRunning);
        EXPECT_FALSE (data.devicePendingChoice);
        // The chosen flag is used up by the adoption, which is why later ticks adopt nothing.
        EXPECT_FALSE (window.editor->isDeviceChosen());

        // Later ticks adopt nothing again.
        data.SetIP ("10.0.0.1");
        window.editor->tick();
        EXPECT_EQ (data.deviceIp.get(), "10.0.0.1");
    }
}

// Four ways of leaving a dialog without a unit. Each must keep the saved address file and serial,
// leave the data's address empty, and end on the address-entry page.
TEST (DeviceChoiceDialogs, CancelEscapeAndAnEmptyListAdoptNothingAndEndTheSearch)
{
    struct Case
    {
        const char* name;
        RequestMember request;
        int owner;
        bool emptyList;
        const char* button; // nullptr: the Escape key
    };
    const Case cases[] {
        { "Cancel", &GlobalData::usualDeviceMissingDialogRequest, DeviceChoiceDialog::secondOwner, false, "Cancel" },
        { "Escape without a Cancel button", &GlobalData::chooseDeviceDialogRequest, DeviceChoiceDialog::firstOwner, false, nullptr },
        { "Escape in the device-missing dialog", &GlobalData::presetDeviceMissingDialogRequest, DeviceChoiceDialog::secondOwner, false, nullptr },
        { "OK on an empty list", &GlobalData::allOccupiedDialogRequest, DeviceChoiceDialog::firstOwner, true, "OK" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WindowAsking window;
        ASSERT_TRUE (window.loaded);
        auto& data = window.data();
        // With no answers, OK in the all-occupied dialog has nothing to adopt.
        if (c.emptyList)
            data.answerCount = 0;
        data.SetIP ("10.201.5.5"); // what a slave loaded from its own file before it asked
        writeText (window.ipFile(), "10.201.5.5");

        auto* dialog = window.ask (c.request, c.owner);
        ASSERT_NE (dialog, nullptr);
        // Entry 0 keeps the preselection, so only the button decides the case.
        if (c.button != nullptr)
            answer (*dialog, 0, c.button);
        else
            EXPECT_TRUE (static_cast<juce::Component&> (*dialog).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return ! data.devicePendingChoice; }));
        // Chosen index 0 means no entry was adopted.
        EXPECT_EQ (window.editor->getChosenDeviceIndex(), 0);
        EXPECT_EQ (window.editor->getDeviceDialog (c.owner), nullptr);
        EXPECT_FALSE (data.deviceConnected);
        EXPECT_FALSE (data.deviceFinderRunning);
        EXPECT_EQ (data.deviceIp.get(), ""); // a waiting hand-over takes nothing
        EXPECT_EQ (data.deviceSerial.get(), "LUMORARC00");
        // Cancelling leaves the file as it was written before the dialog opened.
        EXPECT_EQ (readText (window.ipFile()), "10.201.5.5");
        EXPECT_EQ (window.editor->getPage(), GuiPage::notFound);
    }
}

// A second request for the same owner closes the first dialog. The first dialog's late result of 0
// must not end the wait, and only the second dialog's OK adopts.
TEST (DeviceChoiceDialogs, ASecondDialogReplacesTheFirstAndOnlyItsAnswerCounts)
{
    WindowAsking window;
    ASSERT_TRUE (window.loaded);
    auto& data = window.data();

    auto* first = window.ask (&GlobalData::chooseDeviceDialogRequest, DeviceChoiceDialog::firstOwner);
    ASSERT_NE (first, nullptr);
    // SafePointer turns null once the first dialog is deleted, which shows that it was replaced.
    const juce::Component::SafePointer<juce::Component> firstWindow (first);

    // Two new addresses, so the second dialog's entries differ from the first's three.
    window.fillLists ({ "10.201.4.2", "10.201.5.2" });
    auto* second = window.ask (&GlobalData::allOccupiedDialogRequest, DeviceChoiceDialog::firstOwner);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (firstWindow.getComponent(), nullptr);
    EXPECT_EQ (entriesOf (*second), juce::StringArray ({ "10.201.4.2", "10.201.5.2" }));

    // The replaced dialog's answer (0) arrives and is no answer: the search still waits.
    dispatchPendingMessages();
    // A tick after the late result, so any handling of it would show in the flags below.
    window.editor->tick();
    EXPECT_TRUE (data.devicePendingChoice);
    EXPECT_TRUE (data.deviceFinderRunning);
    EXPECT_FALSE (window.editor->isDeviceChosen());

    // Entry 2 is the second of the two refilled addresses.
    answer (*second, 2, "OK");
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return ! data.devicePendingChoice; }));
    EXPECT_EQ (data.deviceIp.get(), "10.201.5.2");
    EXPECT_FALSE (data.devicePendingChoice);
}

// Two dialogs for different owners are modal at the same time. Closing the window must reset the
// search state, and both dialogs' late results must change nothing.
TEST (DeviceChoiceDialogs, ClosingTheWindowEndsTheChoiceAndLeavesNoDialog)
{
    WindowAsking window;
    ASSERT_TRUE (window.loaded);
    auto& data = window.data();

    ASSERT_NE (window.ask (&GlobalData::usualDeviceMissingDialogRequest, DeviceChoiceDialog::secondOwner), nullptr);
    ASSERT_NE (window.ask (&GlobalData::chooseDeviceDialogRequest, DeviceChoiceDialog::firstOwner), nullptr);
    // One modal dialog per owner, so the two stack.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 2);

    window.close();
    EXPECT_FALSE (data.devicePendingChoice);
    EXPECT_FALSE (data.deviceFinderRunning);
    EXPECT_FALSE (data.deviceConnected);
    // The page kept in the shared data; closing sets it to address entry.
    EXPECT_EQ (data.guiState, GuiPage::notFound);

    // The dialogs' answers arrive after the window went and reach nothing.
    dispatchPendingMessages();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_FALSE (data.devicePendingChoice);
}

// A real master and a slave in one process. The slave's window shows the master's list of units,
// and after the user answers, the slave's hand-over reports the answer and ends.
TEST (DeviceChoiceDialogs, ASlaveAnswersTheMastersOfferInItsWindowAndReportsTheAnswer)
{
    const struct Case
    {
        const char* name;
        bool allInUse; // the master's check left no free unit
        int owner;
        const char* button; // nullptr: the Escape key
        std::string expected; // the unit the slave ends with and reports; empty: none
    } cases[] {
        { "several free units: OK on the second", false, DeviceChoiceDialog::firstOwner, "OK", "10.201.2.2" },
        { "every unit in use: Escape takes none", true, DeviceChoiceDialog::firstOwner, nullptr, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LumoraRCProcessor master;
        auto& masterData = *master.getGlobalData();
        ASSERT_TRUE (masterData.isMaster);
        master.tick(); // its first tick starts its own search, which must end before the units are set
        // searchBusy back at 0 means the master's search is over, so it cannot overwrite the units
        // set below.
        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return masterData.searchBusy == 0; },
                                        std::chrono::seconds (30)));

        // The master's periodic check found two units.
        const std::vector<std::string> found { "10.201.1.2", "10.201.2.2" };
        // Slots 1 and 2 hold the two units. freeIps holds each address when that unit is free, and
        // an empty string when every unit is in use.
        for (int i = 1; i <= 2; ++i)
        {
            masterData.SetBroadcastIp (i, found[static_cast<size_t> (i - 1)]);
            masterData.SetFoundIp (i, found[static_cast<size_t> (i - 1)]);
            masterData.SetFoundSerial (i, "LUMORARC1" + std::to_string (i));
            masterData.freeIps.set (i, c.allInUse ? std::string() : found[static_cast<size_t> (i - 1)]);
        }
        masterData.devicesFoundCount = 2;
        masterData.foundIpCount = 2;
        masterData.freeIpCount = c.allInUse ? 0 : 2;
        masterData.deviceCheckFinished = true;

        // A second instance in the same process; the assertion below checks that it is not the
        // master.
        OpenWindow slave;
        ASSERT_TRUE (slave.loaded);
        auto& data = slave.data();
        ASSERT_FALSE (data.isMaster);
        FakeUnitControl unit;
        unit.setRows (plainRows());
        slave.processor.setUnitLink (unit.makeLink());
        // The slot under which the master records the address this slave takes.
        const auto slot = slave.processor.getPluginCommunication()->GetSlotNumber();

        // The offer reaches the slave through its own threads, so this waits up to 30 s for the
        // dialog instead of raising a request.
        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return slave.editor->getDeviceDialog (c.owner) != nullptr; },
                                        std::chrono::seconds (30)));
        auto* dialog = slave.editor->getDeviceDialog (c.owner);
        EXPECT_EQ (entriesOf (*dialog), juce::StringArray ({ "10.201.1.2", "10.201.2.2" }));
        // The occupied notice appears exactly when the master's check left no free unit.
        EXPECT_EQ (dialog->getDescription().contains ("All LumoraRC are occupied"), c.allInUse);

        // Taken before answering, so the wait below counts only this case's hand-over.
        const auto handOversBefore = handOversEnded();
        if (c.button != nullptr)
            answer (*dialog, 2, c.button);
        else
            EXPECT_TRUE (static_cast<juce::Component&> (*dialog).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

        // The hand-over reports the answer to the master and ends.
        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return handOversEnded() == handOversBefore + 1; },
                                        std::chrono::seconds (30)));
        EXPECT_FALSE (data.devicePendingChoice);
        EXPECT_EQ (data.deviceIp.get(), c.expected);
        // Connected exactly when a unit was taken.
        EXPECT_EQ (data.deviceConnected.load(), ! c.expected.empty());
        EXPECT_FALSE (data.deviceFinderRunning);
        if (! c.expected.empty())
        {
            EXPECT_EQ (slave.processor.getTcpip()->GetIP(), c.expected);
            // The master learns the slave's address asynchronously, within 10 s, under the slave's
            // slot.
            EXPECT_TRUE (pumpMessagesUntil ([&]
                                            { return masterData.usedIps.get (slot) == c.expected; },
                                            std::chrono::seconds (10)));
        }
        else
        {
            // Without a unit, the slave ends on the address-entry page.
            EXPECT_TRUE (pumpMessagesUntil ([&]
                                            { return slave.editor->getPage() == GuiPage::notFound; }));
        }
    }
}
