/*
 * Drives several in-process plugin instances through the shared MessageTable to check how they
 * choose a master, claim slots, and hand device addresses from master to slaves through per-slot
 * mailboxes. Each test builds InstanceParts objects and seeds the master's GlobalData with what a
 * finished device check would leave. It then ticks the instances with tickUntil, or waits on the
 * table with waitUntil, until a mailbox value or a data flag shows the expected state. Results are
 * read from GlobalData, the slave's TCP/IP address, the table and the product log under
 * XDG_DATA_HOME. The MessageTable suite calls the table directly to cover slot bounds, mailbox
 * overwrite rules, the offer and selected-address fields, and change counting with waits.
 */
#include "support/InstanceParts.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"

#include <gtest/gtest.h>

#include <optional>

using namespace lumora::test;
using namespace std::chrono_literals;

namespace
{
juce::File dataHome()
{
    // Reads XDG_DATA_HOME with an empty default; both the log read below and the IP.txt files
    // written by storeAddress sit under it.
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
}

std::string productLog()
{
    // Returns the whole current log text, so checks search it with find and rfind for lines the
    // instances wrote.
    return readText (logFile (dataHome(), "LumoraRC"));
}

/** Fills the master's lists as its periodic check leaves them. */
void setCheckResult (GlobalData& data, const std::vector<std::string>& found, const std::vector<std::string>& free)
{
    // Lists are 1-based: found {unitA, unitB} gives index 1 = unitA and index 2 = unitB, with
    // serials "LUMORARC-1" and "LUMORARC-2". Each address is stored both as the broadcast IP and
    // as the found IP.
    const auto count = static_cast<int> (found.size());
    for (int i = 1; i <= count; ++i)
    {
        data.SetBroadcastIp (i, found[static_cast<size_t> (i - 1)]);
        data.SetFoundIp (i, found[static_cast<size_t> (i - 1)]);
        data.SetFoundSerial (i, "LUMORARC-" + std::to_string (i));
    }
    // Both counts follow the found size; an empty list skips the loop and sets them to 0.
    data.devicesFoundCount = count;
    data.foundIpCount = count;

    // Free addresses also go in 1-based, so free[0] lands at freeIps index 1.
    for (int i = 1; i <= static_cast<int> (free.size()); ++i)
        data.freeIps.set (i, free[static_cast<size_t> (i - 1)]);
    data.freeIpCount = static_cast<int> (free.size());
    // Set after the lists and counts are filled; the tests below show the master offers nothing to
    // a slave before a check result is in place.
    data.deviceCheckFinished = true;
}

/** What the editor does once its user picked a unit in a device-choice dialog. */
void chooseInEditor (GlobalData& data, const std::string& address)
{
    // Stores the picked address, marks the unit connected and asks for its device info. It then
    // clears the finder flag and the pending choice, which the slave sets before raising the
    // dialog request.
    data.SetIP (address);
    data.deviceConnected = true;
    data.deviceInfoRequest.raise();
    data.deviceFinderRunning = false;
    data.devicePendingChoice = false;
}

void storeAddress (int folder, const std::string& address)
{
    // Writes the address to Quellmar/LumoraRC/<folder>/IP.txt under the data home; folder 2
    // belongs to the second instance, whose settingsFolderNumber is 2.
    writeText (dataHome().getChildFile ("Quellmar/LumoraRC").getChildFile (juce::String (folder)).getChildFile ("IP.txt"), address);
}

// unitA is used as the master's own address in the tests that set one.
const std::string unitA = "10.201.1.2";
const std::string unitB = "10.201.2.2";
const std::string unitC = "10.201.3.2";
}

LUMORA_THREADED_SUITE (PluginCommunication);

TEST (PluginCommunication, FirstInstanceIsMasterAndTheSecondAnnouncesItself)
{
    InstanceParts master;
    // The first instance built in a test takes slot 1 and the master role.
    EXPECT_TRUE (master.data.isMaster);
    EXPECT_EQ (master.slot(), 1);

    InstanceParts slave;
    EXPECT_FALSE (slave.data.isMaster);
    EXPECT_EQ (slave.slot(), 2);
    // The second instance takes slot 2 and settings folder 2, and raises usedIpSlotCount to its
    // slot.
    EXPECT_EQ (slave.data.settingsFolderNumber, 2);
    EXPECT_EQ (slave.data.usedIpSlotCount, 2);

    // Nobody ticks the master yet: message 1 waits in its mailbox.
    ASSERT_TRUE (waitUntil ([&]
                            { return MessageTable::shared().read (1) == 1; }));
    // The sender recorded with message 1 is the slave's slot, 2.
    EXPECT_EQ (MessageTable::shared().readSender (1), 2);

    const auto log = productLog();
    EXPECT_NE (log.find ("35:::Plugin Count ist : 1:::"), std::string::npos);
    EXPECT_NE (log.find ("35:::Me is master:::"), std::string::npos);
    EXPECT_NE (log.find ("35:::Plugin Count ist : 2:::"), std::string::npos);
    // find and rfind return the same position only when "Me is master" occurs once, so the slave
    // never logged itself as master.
    EXPECT_EQ (log.find ("Me is master"), log.rfind ("Me is master"));
}

TEST (PluginCommunication, SlaveLoadsItsStoredAddressFromItsOwnFolder)
{
    // Written before any instance exists, so the slave reads it while starting; the master's
    // folder 1 has no file, and its address stays empty.
    storeAddress (2, unitB);
    InstanceParts master;
    InstanceParts slave;
    EXPECT_EQ (slave.data.deviceIp.get(), unitB);
    EXPECT_EQ (master.data.deviceIp.get(), "");
}

TEST (PluginCommunication, HandsOverUnitsAsTheOfferAndStoredAddressDecide)
{
    // Names the editor dialog request a case answers during ticking; none answers nothing.
    enum class Dialog
    {
        none,
        choose,
        allOccupied
    };

    const struct Case
    {
        const char* name;
        std::vector<std::string> found, free;
        std::optional<std::string> stored;
        // The number the master's offer line must end with: 13 in every case with free units, 23
        // in every case without.
        int offerMessage;
        Dialog dialog;
        std::string expected; // the address the slave ends with and reports
    } cases[] {
        { "one free unit is taken silently", { unitA, unitB }, { unitB }, std::nullopt, 13, Dialog::none, unitB },
        { "the stored unit among the free ones is kept", { unitA, unitB, unitC }, { unitB, unitC }, unitC, 13, Dialog::none, unitC },
        { "several free units ask the user", { unitA, unitB, unitC }, { unitB, unitC }, std::nullopt, 13, Dialog::choose, unitC },
        { "the only unit, though in use, is shared", { unitA }, {}, std::nullopt, 23, Dialog::none, unitA },
        { "several units all in use ask the user", { unitA, unitB }, {}, unitC, 23, Dialog::allOccupied, unitB },
        { "no unit found takes nothing", {}, {}, std::nullopt, 23, Dialog::none, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case's slave takes slot 2, because the previous case's instances are destroyed at
        // the end of the loop body. So folder 2's IP.txt is written or deleted anew each time.
        if (c.stored.has_value())
            storeAddress (2, *c.stored);
        else
            dataHome().getChildFile ("Quellmar/LumoraRC/2/IP.txt").deleteFile();

        InstanceParts master;
        // The master holds unitA; no case lists unitA as free.
        master.data.SetIP (unitA);
        setCheckResult (master.data, c.found, c.free);

        InstanceParts slave;
        auto& table = MessageTable::shared();

        // Ticks until the master has recorded the slave's report.
        const bool reported = tickUntil ({ &master, &slave }, [&]
                                         {
                                             // take() consumes the request, so the answer is given
                                             // once. The "choose" case picks unitC. The
                                             // "allOccupied" case picks unitB even though unitC is
                                             // stored.
                                             if (c.dialog == Dialog::choose && slave.data.chooseDeviceDialogRequest.take())
                                                 chooseInEditor (slave.data, c.expected);
                                             if (c.dialog == Dialog::allOccupied && slave.data.allOccupiedDialogRequest.take())
                                                 chooseInEditor (slave.data, c.expected);

                                             // Mailbox 1 reading 15 is the slave's report the
                                             // comment above waits for.
                                             return table.read (1) == 15; });
        ASSERT_TRUE (reported);

        const auto log = productLog();
        const auto offer = log.rfind ("1:::IP's zur abgabe bereit, geht an : 2 Message num : ");
        ASSERT_NE (offer, std::string::npos);
        // The searched prefix is 54 characters long, so substr(offer + 54, 2) yields the two
        // digits after "Message num : ". rfind takes the latest offer line in the log.
        EXPECT_EQ (log.substr (offer + 54, 2), std::to_string (c.offerMessage));
        EXPECT_NE (log.find ("1:::Accept Register:::"), std::string::npos);
        // The master files the slave's address at the slave's slot (2), and its used-slot count
        // equals that slot; with no unit found, the stored address is "".
        EXPECT_EQ (master.data.usedIps.get (slave.slot()), c.expected);
        EXPECT_EQ (master.data.usedIpSlotCount, slave.slot());
        EXPECT_EQ (slave.tcpip.GetIP(), c.expected);
        EXPECT_EQ (slave.data.deviceConnected.load(), ! c.expected.empty());
        EXPECT_FALSE (slave.data.deviceFinderRunning); // an empty offer ends the search too
        // Offer mode 1 goes with message 13, and 0 with message 23.
        EXPECT_EQ (slave.communication->getOfferMode(), c.offerMessage == 13 ? 1 : 0);
        if (c.dialog == Dialog::choose)
        {
            // Two answers match the two free units offered, unitB and unitC.
            EXPECT_EQ (slave.data.answerCount, 2);
        }
        if (! c.expected.empty())
        {
            EXPECT_TRUE (slave.data.deviceInfoRequest.isRaised());
        }

        // One more tick empties the master's mailbox.
        master.tick();
        // selectedIp is also empty again, so the next case starts with no selected address left in
        // the table.
        EXPECT_EQ (table.read (1), 0);
        EXPECT_EQ (table.selectedIp(), "");
    }
}

TEST (PluginCommunication, ChoiceThatNeverComesEndsWithTheInstance)
{
    InstanceParts master;
    // Two free units and no call to storeAddress in this test, the same mix as the "several free
    // units ask the user" case.
    setCheckResult (master.data, { unitA, unitB }, { unitA, unitB });

    auto slave = std::make_unique<InstanceParts>();
    // The slave marks the choice pending before it raises the dialog request (so that an answer
    // cannot come before the wait): wait for both.
    ASSERT_TRUE (tickUntil ({ &master, slave.get() }, [&]
                            { return slave->data.devicePendingChoice.load() && slave->data.chooseDeviceDialogRequest.isRaised(); }));
    EXPECT_TRUE (slave->data.chooseDeviceDialogRequest.isRaised());
    // The offered addresses keep the free list's order, starting at index 1.
    EXPECT_EQ (slave->data.answerIps.get (1), unitA);
    EXPECT_EQ (slave->data.answerIps.get (2), unitB);

    // The master's mailbox stays free: nothing is reported before the choice.
    for (int i = 0; i < 10; ++i)
        master.tick();
    EXPECT_EQ (MessageTable::shared().read (1), 0);

    // shutDown returns the time it took; staying under 200 ms shows the unanswered choice does not
    // hold the instance up. After the reset, mailbox 1 is still 0.
    EXPECT_LT (slave->shutDown(), 200ms);
    slave.reset();
    EXPECT_EQ (MessageTable::shared().read (1), 0);
}

TEST (PluginCommunication, MasterAnswersOnlyAfterItsCheckHasFinished)
{
    InstanceParts master;
    InstanceParts slave;
    auto& table = MessageTable::shared();
    // The slave's message 3 sits in mailbox 1 while the master has no check result yet.
    ASSERT_TRUE (tickUntil ({ &master, &slave }, [&]
                            { return table.read (1) == 3; }));

    // No check has run yet: an offer now could only be empty, and the slave would never ask again.
    for (int i = 0; i < 5; ++i)
        master.tick();
    EXPECT_EQ (table.read (1), 3);

    // A check is running.
    setCheckResult (master.data, { unitA }, { unitA });
    // With results present but deviceCheckIdle false, message 3 stays unanswered and the slave
    // unconnected.
    master.data.deviceCheckIdle = false;
    for (int i = 0; i < 5; ++i)
        master.tick();
    EXPECT_EQ (table.read (1), 3);
    EXPECT_FALSE (slave.data.deviceConnected);

    // Once the check is idle again, the master answers and the slave takes unitA, the only free
    // unit.
    master.data.deviceCheckIdle = true;
    ASSERT_TRUE (tickUntil ({ &master, &slave }, [&]
                            { return slave.data.deviceConnected.load(); }));
    EXPECT_EQ (slave.tcpip.GetIP(), unitA);
}

TEST (PluginCommunication, MasterWithoutAUnitAnswersOnceItsOwnSearchHasEnded)
{
    InstanceParts master;
    InstanceParts slave;
    auto& table = MessageTable::shared();
    ASSERT_TRUE (tickUntil ({ &master, &slave }, [&]
                            { return table.read (1) == 3; }));

    // The master's own search still runs: its answer waits for the search's outcome.
    master.data.searchBusy = 1;
    for (int i = 0; i < 5; ++i)
        master.tick();
    EXPECT_EQ (table.read (1), 3);

    // No unit answered. The master starts no periodic check without a unit, so it answers with
    // what it knows, and the slave's search ends as the master's did.
    master.data.SetDeviceFinderDone();
    master.data.searchBusy = 0;
    ASSERT_TRUE (tickUntil ({ &master, &slave }, [&]
                            { return ! slave.data.deviceFinderRunning && table.read (1) == 15; }));
    EXPECT_FALSE (slave.data.deviceConnected);
    EXPECT_EQ (slave.tcpip.GetIP(), "");
    EXPECT_EQ (slave.communication->getOfferMode(), 0);
    // The offer ends in 23, the number used whenever no unit is free.
    EXPECT_NE (productLog().find ("1:::IP's zur abgabe bereit, geht an : 2 Message num : 23:::"), std::string::npos);
}

TEST (PluginCommunication, AskForUnitsWaitsUntilTheMastersMailboxIsFree)
{
    InstanceParts master;
    // The master holds unitA and only unitB is free; the wait still needs both slaves connected.
    setCheckResult (master.data, { unitA, unitB }, { unitB });
    InstanceParts first;
    InstanceParts second;
    auto& table = MessageTable::shared();
    // Both connected, their reports of the unit taken delivered (no hand-over job left) and served.
    ASSERT_TRUE (tickUntil ({ &master, &first, &second }, [&]
                            { return first.data.deviceConnected && second.data.deviceConnected && first.workers.running() == 0
                                     && second.workers.running() == 0 && table.read (1) == 0; }));

    // The master is busy with its check: a request of the first slave waits in its mailbox.
    master.data.deviceCheckIdle = false;
    // One tick of the first slave posts message 4 into mailbox 1, with its slot as sender.
    first.data.askMasterForDevicesRequest.raise();
    first.tick();
    ASSERT_EQ (table.read (1), 4);
    ASSERT_EQ (table.readSender (1), first.slot());

    // The second slave's ask does not replace it; it stays raised until the mailbox is free.
    second.data.askMasterForDevicesRequest.raise();
    second.tick();
    // The sender stays the first slave's slot, because post refuses a mailbox that holds an unread
    // message (see post (13, 40, 1) in the MessageTable test).
    EXPECT_EQ (table.readSender (1), first.slot());
    EXPECT_TRUE (second.data.askMasterForDevicesRequest.isRaised());

    master.data.deviceCheckIdle = true;
    ASSERT_TRUE (tickUntil ({ &master, &first, &second }, [&]
                            { return ! second.data.askMasterForDevicesRequest.isRaised(); }));
    // Both requests end up consumed once the master answers.
    EXPECT_FALSE (first.data.askMasterForDevicesRequest.isRaised());
}

TEST (PluginCommunication, SlavesCopyTheMastersUnitListEveryTick)
{
    InstanceParts master;
    InstanceParts slave;
    // Two found units and none free, so the copy can be checked without any hand-over.
    setCheckResult (master.data, { unitA, unitB }, {});
    // One master tick followed by one slave tick is enough for the copy.
    master.tick();
    slave.tick();
    EXPECT_EQ (slave.data.foundIpCount, 2);
    EXPECT_EQ (slave.data.foundIps.get (2), unitB);

    // Only the count is changed, so a slave count of 0 shows the count itself is copied.
    master.data.foundIpCount = 0;
    master.tick();
    slave.tick();
    EXPECT_EQ (slave.data.foundIpCount, 0);
}

TEST (PluginCommunication, SlotsAreNeverSharedAndReusedOnlyWhenFree)
{
    auto first = std::make_unique<InstanceParts>();
    auto second = std::make_unique<InstanceParts>();
    auto third = std::make_unique<InstanceParts>();
    // Three instances fill slots 1 to 3.
    EXPECT_EQ (third->slot(), 3);

    // Freeing slot 2 makes it the lowest free slot, and the fourth instance takes it with its
    // settings folder. pluginCount 3 counts only live instances.
    second.reset();
    InstanceParts fourth;
    EXPECT_EQ (fourth.slot(), 2);
    EXPECT_EQ (fourth.data.settingsFolderNumber, 2);
    EXPECT_EQ (MessageTable::shared().pluginCount(), 3);
}

TEST (PluginCommunication, InstancesBeyondSlotNineteenAreServed)
{
    InstanceParts master;
    // One found unit, none free, held by the master: as in the "only unit, though in use, is
    // shared" case, each slave shares unitA.
    setCheckResult (master.data, { unitA }, {});
    master.data.SetIP (unitA);

    std::vector<std::unique_ptr<InstanceParts>> slaves;
    // 24 slaves take slots 2 to 25.
    for (int i = 0; i < 24; ++i)
        slaves.push_back (std::make_unique<InstanceParts>());

    std::vector<InstanceParts*> all { &master };
    for (auto& slave : slaves)
        all.push_back (slave.get());

    ASSERT_TRUE (tickUntil (
        all, [&]
        { return std::all_of (slaves.begin(), slaves.end(), [] (auto& s)
                              { return s->data.deviceConnected.load(); }); },
        20s));

    EXPECT_EQ (slaves.back()->slot(), 25);
    EXPECT_EQ (slaves.back()->tcpip.GetIP(), unitA);
    // Recording at slot 25 is waited for separately, after the connections.
    ASSERT_TRUE (tickUntil (all, [&]
                            { return master.data.usedIps.get (25) == unitA; }));
}

TEST (PluginCommunication, NewInstanceTakesOverOnlyFromAMasterThatHasGone)
{
    auto master = std::make_unique<InstanceParts>();
    InstanceParts slave;
    auto& table = MessageTable::shared();

    // A master whose mailbox stays busy for longer than a second keeps its role.
    ASSERT_TRUE (waitUntil ([&]
                            { return table.read (1) == 1; }));
    // Created while mailbox 1 still holds the unanswered message 1, since nothing ticks the
    // master.
    InstanceParts waiting;
    // Sleeps past the one second the comment above names.
    std::this_thread::sleep_for (1200ms);
    EXPECT_FALSE (waiting.data.isMaster);
    EXPECT_TRUE (master->data.isMaster);

    // After the master is destroyed, either late or waiting takes the role; the check below
    // requires exactly one of them.
    master.reset();
    InstanceParts late;
    ASSERT_TRUE (waitUntil ([&]
                            { return late.data.isMaster || waiting.data.isMaster; }));
    EXPECT_FALSE (slave.data.isMaster);
    // Three live instances remain: slave, waiting and late.
    EXPECT_EQ (table.pluginCount(), 3);
    EXPECT_TRUE (table.hasLiveMaster());
    EXPECT_NE (late.data.isMaster.load(), waiting.data.isMaster.load());

    // Chosen by flag, because which of the two wins is not fixed.
    auto& newMaster = late.data.isMaster ? late : waiting;
    auto& other = late.data.isMaster ? waiting : late;
    setCheckResult (newMaster.data, { unitB }, { unitB });

    // The slave's earlier announcement is still in mailbox 1 when this request is raised.
    other.data.askMasterForDevicesRequest.raise();
    // The new master serves the slaves' mailbox, also the announcement that waited for the old one.
    ASSERT_TRUE (tickUntil ({ &newMaster, &other, &slave }, [&]
                            { return other.data.deviceConnected && slave.data.deviceConnected; }));
    EXPECT_EQ (other.tcpip.GetIP(), unitB);
    EXPECT_EQ (slave.tcpip.GetIP(), unitB);
}

LUMORA_THREADED_SUITE (MessageTable);

TEST (MessageTable, BoundsSlotsAndClearsWhenTheLastInstanceGoes)
{
    auto& table = MessageTable::shared();
    // The test expects no registered instances at its start.
    ASSERT_EQ (table.pluginCount(), 0);

    std::vector<MessageTable::Registration> registrations;
    // 100 registrations: slots 1 to 98 are given out, registrations 99 and 100 get noSlot, and
    // count still reaches 100.
    for (int i = 0; i < 100; ++i)
        registrations.push_back (table.registerInstance());

    EXPECT_TRUE (registrations[0].master);
    EXPECT_EQ (registrations[97].slot, 98);
    EXPECT_EQ (registrations[98].slot, MessageTable::noSlot);
    EXPECT_EQ (registrations[99].slot, MessageTable::noSlot);
    EXPECT_EQ (registrations[99].count, 100);

    // Valid mailboxes here run from 1 to 98; each index outside reads -1 and refuses a post
    // (message, mailbox, sender).
    for (int outside : { -1, 99, 100, 1000 })
    {
        EXPECT_EQ (table.read (outside), -1);
        EXPECT_FALSE (table.post (3, outside, 2));
    }

    // A mailbox that holds an unread message is never overwritten.
    EXPECT_TRUE (table.post (11, 40, 1));
    EXPECT_FALSE (table.post (13, 40, 1));
    EXPECT_EQ (table.read (40), 11);

    EXPECT_EQ (table.answerWithOffer (1, 13, 41, 1, { unitA }, { "x" }), MessageTable::Answer::posted);
    EXPECT_TRUE (table.postSelected (unitB, 41));
    EXPECT_FALSE (table.postSelected (unitC, 42));

    // Registrations without a slot are unregistered too, so the count can fall to 0.
    for (const auto& registration : registrations)
        table.unregisterInstance (registration.slot, registration.master);

    EXPECT_EQ (table.pluginCount(), 0);
    // The last unregister empties the mailboxes and resets the offer to one empty entry with count
    // 1. The selected address survives it.
    for (int mailbox : { 1, 40, 41 })
        EXPECT_EQ (table.read (mailbox), 0);
    EXPECT_EQ (table.offeredIps(), std::vector<std::string> { "" });
    EXPECT_EQ (table.offerCount(), 1);
    EXPECT_EQ (table.selectedIp(), unitB);
    // The selected address outlived the last unregister, so the test takes it itself.
    table.takeSelected (1);
    table.clearIf (1, 15);
}

TEST (MessageTable, WakesItsWaitersOnEveryChangeButNeverOnATryThatFailed)
{
    auto& table = MessageTable::shared();
    const auto master = table.registerInstance();
    const auto slave = table.registerInstance();
    const auto other = table.registerInstance();
    // Registrations give slots 1, 2 and 3; the slave's announcement fills the master mailbox.
    ASSERT_EQ (table.announce (slave.slot), MessageTable::Announce::posted);

    // Failed tries write nothing: two waiters retrying them must not wake each other for ever.
    const auto seen = table.changes();
    EXPECT_EQ (table.announce (other.slot), MessageTable::Announce::busy);
    EXPECT_FALSE (table.post (3, MessageTable::masterMailbox, other.slot));
    EXPECT_FALSE (table.postSelected (unitA, other.slot));
    // clearIf with 4 leaves a mailbox that holds 1 untouched.
    table.clearIf (MessageTable::masterMailbox, 4);
    EXPECT_EQ (table.changes(), seen);

    // A waiter wakes as soon as the master empties its mailbox, long before its own time limit.
    std::atomic<bool> woke { false };
    std::jthread waiter ([&]
                         {
        // Blocks until the change count differs from seen, for at most 10 s, with a default stop
        // token.
        table.waitForChange (seen, 10s, {});
        woke = true; });
    std::this_thread::sleep_for (50ms);
    EXPECT_FALSE (woke);
    // Clearing with the matching 1 empties the mailbox and counts a change, which wakes the
    // waiter.
    table.clearIf (MessageTable::masterMailbox, 1);
    EXPECT_TRUE (waitUntil ([&]
                            { return woke.load(); },
                            2s));
    EXPECT_NE (table.changes(), seen);

    // A stop request ends a wait at once.
    std::stop_source stop;
    std::atomic<bool> ended { false };
    std::jthread stopped ([&]
                          {
        // Starts from the current count, so within the 2 s limit only the stop request can end it.
        table.waitForChange (table.changes(), 10s, stop.get_token());
        ended = true; });
    std::this_thread::sleep_for (50ms);
    stop.request_stop();
    EXPECT_TRUE (waitUntil ([&]
                            { return ended.load(); },
                            2s));

    // Unregisters in reverse order of registration.
    for (const auto& registration : { other, slave, master })
        table.unregisterInstance (registration.slot, registration.master);
}
