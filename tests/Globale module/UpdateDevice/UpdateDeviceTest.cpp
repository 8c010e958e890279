/*
 * Checks the firmware check of UpdateOrRepair against a simulated unit on loopback. check builds a
 * fresh UpdateOrRepair held through its base type. It fetches /dinfo through the fixture's TCPIP
 * client and compares the version number with 14017. The result is 1 when the unit's number is
 * lower, 0 when it is not or no version can be read, and -5 with a code 101 log line when the
 * fetch fails or the reply is tiny or an error page.
 */
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/Load&Safe/LoadFiles.h"
#include "Globale module/TCPIP/TCP & IP.h"
#include "Globale module/UpdateDevice/UpdateOrRepair.h"
#include "support/LoopbackUnit.h"
#include "support/OwnTime.h"
#include "support/ShortLimits.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"

#include <gtest/gtest.h>

#include <memory>

using namespace lumora;
using namespace lumora::test;
using namespace std::chrono_literals;

namespace
{
// The number firmwareNumber gives for the version text "1.4.017".
constexpr int requiredFirmware = 14017;

struct FirmwareCheck : public ::testing::Test
{
    FirmwareCheck()
    {
        data.isMaster = true;
        EXPECT_TRUE (unit.start());

        // Generous for the replies that come, which a loaded machine may delay; the test of a
        // stalled unit makes them short.
        tcpip.setLimits (shortLimits (5s, 5s));
        tcpip.SetIP ("127.0.0.1");
        tcpip.setPort (unit.httpPort());
    }

    int check()
    {
        // The editor owns its check through the base type.
        std::unique_ptr<UpdateDevice> current = std::make_unique<UpdateOrRepair> (requiredFirmware, 137, &tcpip, nullptr, nullptr, &data, &design);
        return current->checkPellidoFirmware();
    }

    /** A "/dinfo" reply of exactly the given length that reports the given version text. */
    static std::string dinfoWithVersion (const std::string& version, size_t length = 250)
    {
        // The reply is padded with spaces to the given length, 250 by default, and a longer text
        // is kept whole.
        auto reply = "HTTP/1.1 200 OK\r\n\r\n{SNR: \"LUMORARC01\", FWVer: \"" + version + "\", model: \"LUMORARC\"";
        reply.resize (std::max (length, reply.size()), ' ');
        return reply;
    }

    std::string productLog() const
    {
        const juce::File home (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
        return readText (logFile (home, "LumoraRC"));
    }

    ProductDesign design;
    GlobalData data { &design };
    SafeAndLoad files { &data, &design };
    TCPIP tcpip { &files, &data, &design };
    sim::UnitSimulator unit { loopbackUnitConfig() };
};
}

LUMORA_THREADED_SUITE (FirmwareCheck);

TEST_F (FirmwareCheck, NeedsAnUpdateOnlyBelowTheRequiredNumber)
{
    // Each version is served as the /dinfo page and compared with 14017. For example, "1.3.999"
    // gives 13999, which is below it, so an update is needed.
    const std::pair<std::string, int> cases[] {
        { "1.4.017", 0 },
        { "1.3.999", 1 },
        { "1.4.018", 0 },
        { "2.0.000", 0 },
        { "1.4.2", 1 }, // read with the closing quote: 142
        { "x.y.zzz", 1 }, // no digits read as 0
    };

    for (const auto& [version, expected] : cases)
    {
        SCOPED_TRACE (version);
        unit.setPageOverride ("/dinfo", dinfoWithVersion (version));
        EXPECT_EQ (check(), expected);
    }
}

TEST_F (FirmwareCheck, ReadsTheVersionOfTheSimulatedUnit)
{
    EXPECT_EQ (check(), 0);
    EXPECT_EQ (unit.requests(), (std::vector<std::string> { "/dinfo" }));
}

TEST_F (FirmwareCheck, AShortReplyOrOneWithoutVersionIsNoNews)
{
    // Replies of 150 or 250 characters without a version, and a key at the very end with no value,
    // all give 0 and log nothing.
    unit.setPageOverride ("/dinfo", std::string (150, 'x'));
    EXPECT_EQ (check(), 0);

    unit.setPageOverride ("/dinfo", std::string (250, 'x'));
    EXPECT_EQ (check(), 0);

    unit.setPageOverride ("/dinfo", std::string (190, 'x') + "FWVer: ");
    EXPECT_EQ (check(), 0);

    unit.setPageOverride ("/dinfo", std::string (250, 'x') + "FWVer: ");
    EXPECT_EQ (check(), 0); // the key at the very end

    EXPECT_EQ (productLog(), "");
}

TEST_F (FirmwareCheck, ATinyReplyFailsAndIsQuotedInTheLog)
{
    unit.setPageOverride ("/dinfo", "abc");
    EXPECT_EQ (check(), -5);
    // A three-character reply fails, and its length and text appear in the log line.
    EXPECT_NE (productLog().find ("101:::Error in CheckDeviceSequenz, length is 3 returned = abc 1:::"), std::string::npos);
}

TEST_F (FirmwareCheck, AnErrorPageFails)
{
    unit.setHttpBehaviour (sim::HttpBehaviour::notFound);
    EXPECT_EQ (check(), -5);
    EXPECT_NE (productLog().find ("101:::Error in CheckDeviceSequenz, find 404 1:::"), std::string::npos);
}

TEST_F (FirmwareCheck, AFailedRequestFailsWithoutReadingAnOlderReply)
{
    unit.setPageOverride ("/dinfo", dinfoWithVersion ("1.3.999"));
    // The stored reply would give 1, so a result of -5 with a logged length of 0 shows the check
    // reads only its own failed request.
    ASSERT_EQ (tcpip.GetSite ("/dinfo", false), 1); // an older reply that would ask for an update

    unit.setHttpBehaviour (sim::HttpBehaviour::refuse);
    EXPECT_EQ (check(), -5);

    const auto log = productLog();
    EXPECT_NE (log.find ("101:::Error in CheckDeviceSequenz, result < 0 0:::"), std::string::npos);
    EXPECT_NE (log.find ("101:::Error in CheckDeviceSequenz, length is 0 returned =  0:::"), std::string::npos);
}

TEST_F (FirmwareCheck, AStalledUnitCostsOnlyTheLimits)
{
    // With limits of 300 ms and 1 s, the stalled fetch fails within two seconds.
    tcpip.setLimits (shortLimits (300ms, 1s));
    unit.setHttpBehaviour (sim::HttpBehaviour::stall);

    int result = 0;
    EXPECT_LT (OwnTime::of ([&]
                            { result = check(); }),
               2s);
    EXPECT_EQ (result, -5);
}

TEST (UpdateOrRepair, AnswersItsOwnHooks)
{
    UpdateDevice base (requiredFirmware, 137, nullptr);
    UpdateOrRepair check (requiredFirmware, 137, nullptr);
    UpdateDevice& asBase = check;

    // The base answers 1 to both hooks, and UpdateOrRepair answers 0 even through a base
    // reference. Without a client, the firmware check fails with -5.
    EXPECT_EQ (base.canUpdate(), 1);
    EXPECT_EQ (base.canRepair(), 1);
    EXPECT_EQ (asBase.canUpdate(), 0);
    EXPECT_EQ (asBase.canRepair(), 0);
    EXPECT_EQ (check.checkPellidoFirmware(), -5);
}
