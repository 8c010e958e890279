#include "Globale module/DeviceFinder/DeviceFinder.h"
#include "Globale module/MasterDeviceChecker/MasterDeviceChecker.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"
#include "support/UnitNetwork.h"

#include <set>

using namespace lumora;
using namespace lumora::test;
using namespace std::chrono_literals;

using UnitHandOver = UnitNetwork;

LUMORA_THREADED_SUITE (UnitHandOver);

TEST_F (UnitHandOver, MasterFindsTheUnitsAndHandsThemToFurtherInstances)
{
    addUnit (1, "LUMORARC01");
    addUnit (2, "LUMORARC02");
    const std::set<std::string> both { unitAddress (1), unitAddress (2) };

    // The master's first tick: the search takes the first unit that answers.
    auto& master = addInstance (true);
    ASSERT_TRUE (master.data.isMaster);
    ASSERT_TRUE (DeviceFinder::StartSearch (master.workers, &master.design, &master.tcpip, &master.broadcast, &master.data));
    ASSERT_TRUE (tickUntil (
        { &master }, [&]
        { return master.data.searchBusy == 0; },
        20s));
    ASSERT_TRUE (master.data.deviceConnected);
    const auto mastersUnit = master.data.deviceIp.get();
    ASSERT_EQ (both.count (mastersUnit), 1u);
    const auto otherUnit = mastersUnit == unitAddress (1) ? unitAddress (2) : unitAddress (1);

    // Once connected, the master keeps its list current; a slave arriving meanwhile waits for it.
    MasterDeviceChecker checker (&master.data, &master.tcpip, &master.broadcast, master.workers);
    checker.StartCheck();

    auto& slave = addInstance (true);
    ASSERT_TRUE (tickUntil (
        { &master, &slave }, [&]
        { return slave.data.deviceConnected.load(); },
        20s));
    EXPECT_EQ (slave.tcpip.GetIP(), otherUnit);
    EXPECT_EQ (slave.data.deviceIp.get(), otherUnit);
    EXPECT_EQ (readText (slave.files.getSettingsFolder()->getChildFile ("IP.txt")), otherUnit);
    ASSERT_TRUE (tickUntil ({ &master, &slave }, [&]
                            { return master.data.usedIps.get (slave.slot()) == otherUnit; }));
    EXPECT_EQ (slave.data.foundIpCount, 2);

    // The next check finds no free unit: a third instance is offered both and its user chooses.
    checker.StartCheck();
    ASSERT_TRUE (checker.WaitForCheckDone (10s));
    EXPECT_EQ (master.data.freeIpCount, 0);

    auto& third = addInstance (true);
    ASSERT_TRUE (tickUntil (
        { &master, &slave, &third }, [&]
        { return third.data.allOccupiedDialogRequest.isRaised(); },
        20s));
    EXPECT_EQ (third.data.answerCount, 2);
    third.data.allOccupiedDialogRequest.take();
    third.data.SetIP (mastersUnit);
    third.data.devicePendingChoice = false;

    ASSERT_TRUE (tickUntil ({ &master, &slave, &third }, [&]
                            { return master.data.usedIps.get (third.slot()) == mastersUnit; }));
    EXPECT_TRUE (third.data.deviceConnected);
    EXPECT_EQ (third.tcpip.GetIP(), mastersUnit);
}

TEST_F (UnitHandOver, ASlaveStartedWithTheMasterOnAFirstRunGetsAUnitOfItsOwn)
{
    addUnit (1, "LUMORARC01");
    addUnit (2, "LUMORARC02");
    const std::set<std::string> both { unitAddress (1), unitAddress (2) };

    // A first run: no "IP.txt", so the master must discover; the slave asks it at once.
    auto& master = addInstance (true);
    auto& slave = addInstance (true);
    ASSERT_TRUE (DeviceFinder::StartSearch (master.workers, &master.design, &master.tcpip, &master.broadcast, &master.data));

    // As the master's processor does: the periodic check starts once the master has its unit.
    std::unique_ptr<MasterDeviceChecker> checker;
    const bool bothConnected = tickUntil (
        { &master, &slave }, [&]
        {
            if (checker == nullptr && master.data.deviceConnected)
            {
                checker = std::make_unique<MasterDeviceChecker> (&master.data, &master.tcpip, &master.broadcast, master.workers);
                checker->StartCheck();
            }
            return master.data.deviceConnected && slave.data.deviceConnected; },
        20s);

    master.shutDown(); // before the checker its threads use goes
    ASSERT_TRUE (bothConnected);
    EXPECT_EQ (both.count (master.tcpip.GetIP()), 1u);
    EXPECT_EQ (both.count (slave.tcpip.GetIP()), 1u);
    EXPECT_NE (slave.tcpip.GetIP(), master.tcpip.GetIP());
}
