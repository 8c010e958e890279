/*
 * Runs MasterDeviceChecker against simulated units on a test network. StartCheck queues a check on
 * the instance's workers; the check discovers the answering units by broadcast. It then writes the
 * found addresses, their serials and the addresses no used slot holds into the shared GlobalData.
 * WaitForCheckDone waits for it, up to a time limit. The tests cover the lists after a check, one
 * check at a time, waiting for a running search, shutdown during a check, and a search started
 * while the check's discovery runs.
 */
#include "Globale module/MasterDeviceChecker/MasterDeviceChecker.h"
#include "Globale module/DeviceFinder/DeviceFinder.h"
#include "support/ThreadedSuite.h"
#include "support/UnitNetwork.h"

#include <set>

using namespace lumora;
using namespace lumora::test;
using namespace std::chrono_literals;

namespace
{
// Collects entries 1..count into a set, so the tests don't depend on the order in which answers
// arrived; the lists are indexed from 1.
std::set<std::string> entries (const GlobalData::List& list, int count)
{
    std::set<std::string> found;
    for (int i = 1; i <= count; ++i)
        found.insert (list.get (i));
    return found;
}
}

using MasterDeviceCheckerRun = UnitNetwork;

LUMORA_THREADED_SUITE (MasterDeviceCheckerRun);

TEST_F (MasterDeviceCheckerRun, ListsFoundUnitsAndThoseNoSlotUses)
{
    addUnit (1, "LUMORARC01");
    addUnit (2, "LUMORARC02");

    auto& master = addInstance();
    // Slot 1 is the master's own unit; slot 5 reported its unit long before the latest report.
    master.data.SetUsedIp (1, unitAddress (1));
    // Slot 5 lies beyond usedIpSlotCount of 3, yet its address still counts as in use: the first
    // check offers no free unit, and only clearing the slot frees it.
    master.data.SetUsedIp (5, unitAddress (2));
    master.data.usedIpSlotCount = 3;

    MasterDeviceChecker checker (&master.data, &master.tcpip, &master.broadcast, master.workers);
    checker.StartCheck();
    // The idle flag drops as soon as StartCheck returns, before the worker has run.
    EXPECT_FALSE (master.data.deviceCheckIdle);
    ASSERT_TRUE (checker.WaitForCheckDone (10s));

    EXPECT_EQ (master.data.foundIpCount, 2);
    EXPECT_EQ (master.data.devicesFoundCount, 2);
    EXPECT_EQ (entries (master.data.broadcastIps, 2), (std::set<std::string> { unitAddress (1), unitAddress (2) }));
    EXPECT_EQ (entries (master.data.foundIps, 2), (std::set<std::string> { unitAddress (1), unitAddress (2) }));
    EXPECT_EQ (entries (master.data.foundSerials, 2), (std::set<std::string> { "LUMORARC01", "LUMORARC02" }));
    EXPECT_EQ (master.data.freeIpCount, 0);

    master.data.SetUsedIp (5, {});
    checker.StartCheck();
    ASSERT_TRUE (checker.WaitForCheckDone (10s));
    EXPECT_EQ (master.data.freeIpCount, 1);
    EXPECT_EQ (master.data.freeIps.get (1), unitAddress (2));

    // Nobody answers: nothing stale is listed or offered.
    units.clear();
    checker.StartCheck();
    ASSERT_TRUE (checker.WaitForCheckDone (10s));
    EXPECT_EQ (master.data.foundIpCount, 0);
    EXPECT_EQ (master.data.devicesFoundCount, 0);
    EXPECT_EQ (master.data.freeIpCount, 0);
}

TEST_F (MasterDeviceCheckerRun, RunsOneCheckAtATimeAndOnlyAfterTheSearch)
{
    auto& unit = addUnit (1, "LUMORARC01");
    auto& master = addInstance();
    // A search in progress holds the check back.
    master.data.searchBusy = 1;

    MasterDeviceChecker checker (&master.data, &master.tcpip, &master.broadcast, master.workers);
    checker.StartCheck();
    // A second StartCheck while one is pending adds no work: only one worker job runs.
    checker.StartCheck();
    EXPECT_EQ (master.workers.running(), 1);

    std::this_thread::sleep_for (200ms);
    // After 200 ms no discovery request has reached the unit and the check is not done, so the
    // check waits on searchBusy instead of running.
    EXPECT_EQ (unit.discoveryRequests(), 0);
    EXPECT_FALSE (checker.WaitForCheckDone (50ms));

    // Clearing searchBusy lets the waiting check go ahead, and exactly one discovery follows.
    master.data.searchBusy = 0;
    ASSERT_TRUE (checker.WaitForCheckDone (10s));
    EXPECT_EQ (unit.discoveryRequests(), 1);
    EXPECT_EQ (master.data.foundIpCount, 1);
}

TEST_F (MasterDeviceCheckerRun, ShutdownEndsARunningCheck)
{
    auto& master = addInstance();
    // Long listen and interface timings make the discovery last seconds, so a shutdown taking
    // under 300 ms shows it cut the check short.
    auto timing = master.broadcast.getTiming();
    timing.listenWindow = 5000ms;
    timing.interfaceLimit = 10000ms;
    master.broadcast.setTiming (timing);

    MasterDeviceChecker checker (&master.data, &master.tcpip, &master.broadcast, master.workers);
    checker.StartCheck();
    // Waits until the broadcast is running, so the shutdown meets a check in the middle of
    // discovery.
    ASSERT_TRUE (waitUntil ([&]
                            { return master.data.broadcastRunning.load(); }));
    EXPECT_FALSE (master.data.deviceCheckIdle);

    EXPECT_LT (master.shutDown(), 300ms);
    // A check ended by shutdown still leaves the idle flag set.
    EXPECT_TRUE (master.data.deviceCheckIdle);
}

TEST_F (MasterDeviceCheckerRun, KeepsTheAnswersOfItsOwnDiscoveryWhenASearchFollowsAtOnce)
{
    addUnit (1, "LUMORARC01");
    addUnit (2, "LUMORARC02");
    auto& master = addInstance();
    MasterDeviceChecker checker (&master.data, &master.tcpip, &master.broadcast, master.workers);

    // The moment at which the search's discovery starts is a race: a few rounds meet it.
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE (round);
        master.files.getSettingsFolder()->getChildFile ("IP.txt").deleteFile(); // the search must discover

        // The check's discovery is under way when a search (the window's OK) starts one of its own,
        // which runs as soon as the check's discovery has ended.
        checker.StartCheck();
        ASSERT_TRUE (waitUntil ([&]
                                { return master.data.broadcastRunning.load(); }));
        // The search's discovery has to wait for the check's; the check must still report both
        // units, not lose answers to it.
        ASSERT_TRUE (DeviceFinder::StartSearch (master.workers, &master.design, &master.tcpip, &master.broadcast, &master.data));

        ASSERT_TRUE (checker.WaitForCheckDone (10s));
        EXPECT_EQ (master.data.foundIpCount, 2);
        EXPECT_EQ (master.data.devicesFoundCount, 2);
        EXPECT_EQ (entries (master.data.foundIps, 2), (std::set<std::string> { unitAddress (1), unitAddress (2) }));

        // The search then finishes on its own and connects the instance.
        ASSERT_TRUE (waitUntil ([&]
                                { return master.data.searchBusy == 0; },
                                20s));
        EXPECT_TRUE (master.data.deviceConnected);
    }
}
