/*
 * Tests how DeviceFinder, built from an instance's design, TCP/IP client, broadcast finder and
 * GlobalData, chooses a unit on a simulated network. It first tries the address stored in IP.txt,
 * then falls back to discovery, and raises a dialog request when the choice needs the user. search
 * runs CheckAndLoad on the calling thread, while StartSearch runs it on the instance's workers,
 * which shutDown must end in every phase. raisedRequest reports which request flag is set.
 */
#include "Globale module/DeviceFinder/DeviceFinder.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"
#include "support/UnitNetwork.h"

#include <functional>
#include <optional>
#include <set>

using namespace lumora;
using namespace lumora::test;
using namespace std::chrono_literals;

namespace
{
juce::File dataHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
}

juce::File storedAddressFile()
{
    return dataHome().getChildFile ("Quellmar/LumoraRC/1/IP.txt");
}

int search (InstanceParts& instance)
{
    return DeviceFinder (&instance.design, &instance.tcpip, &instance.broadcast, &instance.data).CheckAndLoad();
}

enum class Ask
{
    nobody,
    presetDeviceMissing,
    chooseDevice,
    usualDeviceMissing
};

// The flags are checked in this order, so only the first raised request is reported.
Ask raisedRequest (GlobalData& data)
{
    if (data.presetDeviceMissingDialogRequest.isRaised())
        return Ask::presetDeviceMissing;
    if (data.chooseDeviceDialogRequest.isRaised())
        return Ask::chooseDevice;
    if (data.usualDeviceMissingDialogRequest.isRaised())
        return Ask::usualDeviceMissing;
    return Ask::nobody;
}
}

using DeviceFinderSearch = UnitNetwork;

LUMORA_THREADED_SUITE (DeviceFinderSearch);

TEST_F (DeviceFinderSearch, FindsVerifiesOrAsksAsTheUnitsOnTheNetworkDecide)
{
    const std::string first = unitAddress (1), second = unitAddress (2);

    const struct Case
    {
        const char* name;
        // link is the number passed to both addUnit and unitAddress; serial is what the unit
        // reports.
        std::vector<std::pair<int, std::string>> units; // link, serial
        std::string stored; // "IP.txt", empty: none
        std::string storedSerial;
        int result;
        Ask ask;
        std::set<std::string> addresses; // where the instance may end up; empty: anywhere
        bool connected;
        bool discovery;
    } cases[] {
        { "stored unit is right: no discovery", { { 1, "LUMORARC01" } }, first, "", 1, Ask::nobody, { first }, true, false },
        { "stored unit with its serial", { { 1, "LUMORARC01" }, { 2, "LUMORARC02" } }, second, "LUMORARC02", 1, Ask::nobody, { second }, true, false },
        { "stored unit silent: discovery finds one", { { 1, "LUMORARC01" } }, silentAddress(), "", 1, Ask::nobody, { first }, true, true },
        { "the only unit has another serial", { { 1, "LUMORARC01" } }, first, "LUMORARC77", 1, Ask::presetDeviceMissing, { first }, false, true },
        { "several, no serial: the first in discovery order", { { 1, "LUMORARC01" }, { 2, "LUMORARC02" } }, "", "", 1, Ask::nobody, {}, true, true },
        { "several, the stored serial picks one", { { 1, "LUMORARC01" }, { 2, "LUMORARC02" } }, silentAddress(), "LUMORARC02", 1, Ask::nobody, { second }, true, true },
        { "several, none with the stored serial", { { 1, "LUMORARC01" }, { 2, "LUMORARC02" } }, "", "LUMORARC77", 1, Ask::usualDeviceMissing, { "" }, false, true },
        { "nobody answers", {}, "", "", -1, Ask::nobody, { "" }, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        units.clear();
        for (const auto& [link, serial] : c.units)
            addUnit (link, serial);

        storedAddressFile().deleteFile();
        if (! c.stored.empty())
            writeText (storedAddressFile(), c.stored);

        // Each case gets a fresh instance; its serial is the one the user stored, and empty means
        // none.
        auto& instance = addInstance();
        instance.data.SetSerial (c.storedSerial);

        EXPECT_EQ (search (instance), c.result);
        EXPECT_EQ (raisedRequest (instance.data), c.ask);
        EXPECT_EQ (instance.data.deviceConnected.load(), c.connected);

        const auto address = instance.data.deviceIp.get();
        // An empty set, meaning anywhere, is replaced by the broadcast finder's first found
        // address, so the chosen unit must be the first in discovery order. { "" } means the
        // instance must end with no address at all.
        const auto& allowed = c.addresses.empty() ? std::set<std::string> { instance.broadcast.getIp (1) } : c.addresses;
        EXPECT_EQ (allowed.count (address), 1u) << address;

        // The discovery requests are summed over all units to tell whether the finder fell back to
        // broadcasting.
        int discoveries = 0;
        for (const auto& unit : units)
            discoveries += unit->discoveryRequests();
        EXPECT_EQ (discoveries > 0, c.discovery);

        // A connected search ends completely: device info is requested, the finder no longer runs,
        // searchBusy is 0, the port is 4030, and the address is written back to IP.txt.
        if (c.connected)
        {
            EXPECT_TRUE (instance.data.deviceInfoRequest.isRaised());
            EXPECT_FALSE (instance.data.deviceFinderRunning);
            EXPECT_EQ (instance.data.searchBusy, 0);
            EXPECT_EQ (instance.data.devicePort, 4030);
            EXPECT_EQ (instance.data.deviceSerial.get().substr (0, 8), "LUMORARC");
            EXPECT_EQ (readText (storedAddressFile()), address);
        }

        if (c.ask != Ask::nobody)
        {
            // The search is not over: the editor finishes it with the user's choice.
            EXPECT_TRUE (instance.data.deviceFinderRunning);
            EXPECT_EQ (instance.data.searchBusy, 1);
            EXPECT_EQ (instance.data.deviceNames.get (0), "Lumora Studio");
            EXPECT_EQ (instance.data.deviceSerial.get(), c.storedSerial);
        }

        // Both found units appear at indices 1 and 2 in either order, so their serials are
        // compared as a set.
        if (c.ask == Ask::usualDeviceMissing)
        {
            EXPECT_EQ (instance.data.deviceNames.get (1), "Lumora Studio");
            const std::set<std::string> names { instance.data.foundSerials.get (1), instance.data.foundSerials.get (2) };
            EXPECT_EQ (names, (std::set<std::string> { "LUMORARC01", "LUMORARC02" }));
        }

        if (c.result == -1)
        {
            EXPECT_FALSE (instance.data.deviceFinderRunning);
        }

        // Each case's instance is shut down before the units are cleared for the next case.
        instance.shutDown();
    }
}

TEST_F (DeviceFinderSearch, LogsTheStoredUnitsResultAndRejectsAShortDinfo)
{
    // The first search connects through the stored address and logs result 1. A 199-byte /dinfo
    // reply then fails the device check, and the second search returns -1 with log codes 101 and
    // 121.
    auto& unit = addUnit (1, "LUMORARC01");
    writeText (storedAddressFile(), unitAddress (1));

    auto& found = addInstance();
    ASSERT_EQ (search (found), 1);
    auto log = readText (logFile (dataHome(), "LumoraRC"));
    EXPECT_NE (log.find ("1:::CheckAndLoad Result:::"), std::string::npos);
    EXPECT_NE (log.find ("35:::Device gefunden :::"), std::string::npos);

    const std::string shortReply = "HTTP/1.1 200 OK\r\n\r\n" + std::string (180, 'x');
    // The head is 19 bytes and the body 180; the assertion keeps the string in step with the
    // logged length of 199.
    ASSERT_EQ (shortReply.size(), 199u);
    unit.setPageOverride ("/dinfo", shortReply);

    auto& rejecting = addInstance();
    EXPECT_EQ (search (rejecting), -1);
    EXPECT_FALSE (rejecting.data.deviceConnected);
    log = readText (logFile (dataHome(), "LumoraRC"));
    EXPECT_NE (log.find ("-1:::CheckAndLoad Result:::"), std::string::npos);
    EXPECT_NE (log.find ("101:::Error in CheckRightDevice, length is 199 returned = HTTP/1.1 200 OK"), std::string::npos);
    EXPECT_NE (log.find ("121:::Could load a ip and a device is answering but has not the right device name or serien number"), std::string::npos);
}

TEST_F (DeviceFinderSearch, FailedReadsKeepTheKnownSerialAndPort)
{
    auto& unit = addUnit (1, "LUMORARC01");
    auto& instance = addInstance();
    instance.tcpip.SetIP (silentAddress());

    DeviceFinder finder (&instance.design, &instance.tcpip, &instance.broadcast, &instance.data);
    // When the unit cannot be read, GetSerialFromDevice returns the text "Error" and GetDevicePort
    // returns nullopt.
    EXPECT_EQ (finder.GetSerialFromDevice(), "Error");
    EXPECT_EQ (finder.GetDevicePort(), std::nullopt);

    // An "/info" that fails after a good "/dinfo" reads no port from that older reply.
    instance.tcpip.SetIP (unitAddress (1));
    EXPECT_EQ (finder.GetSerialFromDevice(), "LUMORARC01");
    unit.setHttpBehaviour (sim::HttpBehaviour::refuse);
    EXPECT_EQ (finder.GetDevicePort(), std::nullopt);

    // A "/dinfo" whose serial key stands at its very end names no serial: the stored one stays.
    unit.setHttpBehaviour (sim::HttpBehaviour::normal);
    // The page ends right after the quote that would open the serial, so there is no serial to
    // take.
    unit.setPageOverride ("/dinfo", "HTTP/1.1 200 OK\r\n\r\n\"product\": \"LUMORARC01\", " + std::string (200, ' ') + "{SNR: \"");
    EXPECT_EQ (finder.GetSerialFromDevice(), "Error");

    writeText (storedAddressFile(), unitAddress (1));
    instance.data.SetSerial ("LUMORARC01");
    // After these failed reads the search still connects, and the serial set on the data stays.
    EXPECT_EQ (search (instance), 1);
    EXPECT_EQ (instance.data.deviceSerial.get(), "LUMORARC01");
}

TEST_F (DeviceFinderSearch, ShutdownEndsTheSearchInEveryPhase)
{
    // Every phase uses long limits, 5 s for the listen window and the first reply and 10 s per
    // interface, so the search is still waiting when the phase is reached. shutDown must then
    // finish within 300 ms and leave no worker, searchBusy at 0 and no connection.
    const struct Phase
    {
        const char* name;
        std::string stored;
        std::optional<sim::HttpBehaviour> unit;
        std::function<bool (InstanceParts&)> reached; // the search is in the phase
    } phases[] {
        { "testing a silent stored address", silentAddress(), std::nullopt, [] (InstanceParts& instance)
          { return instance.tcpip.GetIP() == silentAddress(); } },
        { "waiting for a stalled unit's page", unitAddress (1), sim::HttpBehaviour::stall, [this] (InstanceParts&)
          { return ! units.front()->requests().empty(); } },
        { "listening for discovery answers", "", std::nullopt, [] (InstanceParts& instance)
          { return instance.data.broadcastRunning.load(); } },
    };

    for (const auto& phase : phases)
    {
        SCOPED_TRACE (phase.name);
        units.clear();
        if (phase.unit.has_value())
            addUnit (1, "LUMORARC01").setHttpBehaviour (*phase.unit);

        storedAddressFile().deleteFile();
        if (! phase.stored.empty())
            writeText (storedAddressFile(), phase.stored);

        auto& instance = addInstance (false, 5000ms);
        auto timing = instance.broadcast.getTiming();
        timing.listenWindow = 5000ms;
        timing.interfaceLimit = 10000ms;
        instance.broadcast.setTiming (timing);
        auto limits = instance.tcpip.getLimits();
        limits.firstReply = 5000ms;
        instance.tcpip.setLimits (limits);

        ASSERT_TRUE (DeviceFinder::StartSearch (instance.workers, &instance.design, &instance.tcpip, &instance.broadcast, &instance.data));
        // StartSearch has already set searchBusy to 1 when it returns.
        EXPECT_EQ (instance.data.searchBusy, 1);
        ASSERT_TRUE (waitUntil ([&]
                                { return phase.reached (instance); }));
        EXPECT_EQ (instance.workers.running(), 1);

        EXPECT_LT (instance.shutDown(), 300ms);
        EXPECT_EQ (instance.workers.running(), 0);
        EXPECT_EQ (instance.data.searchBusy, 0);
        EXPECT_FALSE (instance.data.deviceConnected);
    }
}
