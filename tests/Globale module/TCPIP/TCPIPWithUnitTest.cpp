/*
 * Drives the TCPIP client against a simulated unit on loopback whose HTTP behaviour each test
 * switches: normal pages, a split reply, a stall, a refusal, unanswered connects and an error
 * page. Timing checks pair a wall-clock lower bound with an upper bound from timeOf. A limit must
 * therefore really be waited out, while machine load does not fail a test. One test routes the
 * unit's UDP state datagrams through Broadcast, which accepts only those from the device address
 * in GlobalData. The last test lets five threads share one client.
 */
#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/Load&Safe/LoadFiles.h"
#include "Globale module/TCPIP/TCP & IP.h"
#include "Globale module/TCPIP/UnitReplies.h"
#include "support/LoopbackUnit.h"
#include "support/OwnTime.h"
#include "support/ShortLimits.h"
#include "support/ThreadedSuite.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;
using namespace std::chrono_literals;

namespace
{
struct TalkingToTheUnit : public ::testing::Test
{
    TalkingToTheUnit()
    {
        data.isMaster = true;
        EXPECT_TRUE (unit.start());

        // Generous for the replies that come, which a loaded machine may delay; the tests of a
        // limit make it short.
        tcpip.setLimits (shortLimits (5s, 5s));
        tcpip.SetIP ("127.0.0.1");
        tcpip.setPort (unit.httpPort());
    }

    // Sets both limits to 300 ms, for the tests that wait out a limit.
    void useShortLimits() { tcpip.setLimits (shortLimits (300ms, 300ms)); }

    ProductDesign design;
    GlobalData data { &design };
    SafeAndLoad files { &data, &design };
    TCPIP tcpip { &files, &data, &design };
    sim::UnitSimulator unit { loopbackUnitConfig() };
};

/** How long a job took, as far as the code decides it (the machine's load left out). */
std::chrono::steady_clock::duration timeOf (const std::function<void()>& job)
{
    return OwnTime::of (job);
}
}

LUMORA_THREADED_SUITE (TalkingToTheUnit);

TEST_F (TalkingToTheUnit, ReadsIdentityAndStatePortFromItsPages)
{
    ASSERT_EQ (tcpip.GetSite ("/dinfo", true), 1);
    const auto dinfo = tcpip.GetLastAnswer();
    // Even a one-receive read of /dinfo holds at least the size the reply parsers count as
    // complete.
    EXPECT_GE (dinfo.size(), UnitReplies::completeDinfoSize);
    EXPECT_EQ (UnitReplies::readSerialNumber (dinfo), std::optional<std::string_view> ("LUMORARC01"));
    EXPECT_EQ (UnitReplies::readFirmwareText (dinfo), std::optional<std::string_view> ("1.4.017"));
    EXPECT_EQ (UnitReplies::readDeviceName (dinfo), std::optional<std::string_view> ("Lumora Studio"));

    ASSERT_EQ (tcpip.GetSite ("/info", false), 1);
    // The /info page names the port the unit sends its state datagrams to.
    EXPECT_EQ (UnitReplies::readInfoPort (tcpip.GetLastAnswer()).port, unit.config().statePort);

    EXPECT_EQ (unit.rawRequests().at (0), "GET /dinfo HTTP/1.1\r\nHost:127.0.0.1\r\nContent-Length:0\r\nConnection: close\r\n\r\n");
}

TEST_F (TalkingToTheUnit, AppliesAndRecordsKnobRequests)
{
    // Knob paths are recorded as sent and applied to rows. Row 1 gets 63.5 and then 127.5, which
    // reads back as 127. Row 2 keeps the 25 from the first request.
    EXPECT_EQ (tcpip.GetSite ("/knob?1/63.5/2/25", true), 1);
    EXPECT_EQ (tcpip.GetSite ("/knob?1/127.5/3/", true), 1);

    EXPECT_EQ (unit.knobRequests(), (std::vector<std::string> { "/knob?1/63.5/2/25", "/knob?1/127.5/3/" }));
    EXPECT_EQ (unit.getRow (1).value, 127);
    EXPECT_EQ (unit.getRow (2).value, 25);
}

TEST_F (TalkingToTheUnit, ASplitReplyIsCutInOneReceiveButWholeUntilClose)
{
    unit.setHttpBehaviour (sim::HttpBehaviour::splitReply);

    // Under splitReply, a single receive stops before the serial key, so no serial can be read
    // from it.
    ASSERT_EQ (tcpip.GetSite ("/dinfo", true), 1);
    const auto firstSegment = tcpip.GetLastAnswer();
    EXPECT_EQ (firstSegment.find ("{SNR: "), std::string::npos);
    EXPECT_FALSE (UnitReplies::readSerialNumber (firstSegment).has_value());

    auto limits = tcpip.getLimits();
    limits.wholeReply = 2s;
    tcpip.setLimits (limits);
    // Until close, the two parts join into exactly the page the unit serves.
    ASSERT_EQ (tcpip.GetSite ("/dinfo", false), 1);
    EXPECT_EQ (tcpip.GetLastAnswer(), unit.replyFor ("/dinfo"));
}

TEST_F (TalkingToTheUnit, AStalledUnitCostsOnlyTheReplyLimit)
{
    // A good read comes first, so the last answer holds a /dinfo that the failed calls below must
    // leave readable.
    ASSERT_EQ (tcpip.GetSite ("/dinfo", true), 1);
    useShortLimits();
    unit.setHttpBehaviour (sim::HttpBehaviour::stall);

    for (const bool oneReceive : { true, false })
    {
        SCOPED_TRACE (oneReceive);
        int result = 0;
        EXPECT_LT (timeOf ([&]
                           { result = tcpip.GetSite ("/info", oneReceive); }),
                   1s);
        // Both modes end at the 300 ms limit with -8, well under a second.
        EXPECT_EQ (result, -8);
        EXPECT_EQ (UnitReplies::readSerialNumber (tcpip.GetLastAnswer()), std::optional<std::string_view> ("LUMORARC01"));
    }
}

TEST_F (TalkingToTheUnit, ARefusingUnitFailsAtOnce)
{
    unit.setHttpBehaviour (sim::HttpBehaviour::refuse);

    int result = 0;
    EXPECT_LT (timeOf ([&]
                       { result = tcpip.GetSite ("/dinfo", true); }),
               200ms);
    // A refused connect gives -6 at once. Switching the unit back to normal shows the client
    // carries nothing over from the refusal.
    EXPECT_EQ (result, -6);
    EXPECT_LT (timeOf ([&]
                       { result = tcpip.CheckConnection(); }),
               200ms);
    EXPECT_EQ (result, 0);

    unit.setHttpBehaviour (sim::HttpBehaviour::normal);
    EXPECT_EQ (tcpip.CheckConnection(), 1);
    EXPECT_EQ (tcpip.GetSite ("/dinfo", true), 1);
}

TEST_F (TalkingToTheUnit, AnUnansweredConnectEndsAtItsLimit)
{
    useShortLimits();
    unit.setHttpBehaviour (sim::HttpBehaviour::ignoreConnections);

    int result = 0;
    const auto started = std::chrono::steady_clock::now();
    const auto took = timeOf ([&]
                              { result = tcpip.GetSite ("/dinfo", true); });
    EXPECT_EQ (result, -6);
    // The wall clock must show the full 300 ms wait, while the code's own time stays under a
    // second. The unanswered connect fails as a connect error, -6.
    EXPECT_GE (std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_LT (took, 1s);
}

TEST_F (TalkingToTheUnit, TheReachabilityTestWaitsFiveSecondsForASilentUnit)
{
    // The default Limits apply here, so the check must wait nearly five seconds before returning
    // 0.
    tcpip.setLimits (TCPIP::Limits {}); // the real limits, once
    unit.setHttpBehaviour (sim::HttpBehaviour::ignoreConnections);

    int result = 1;
    const auto started = std::chrono::steady_clock::now();
    const auto took = timeOf ([&]
                              { result = tcpip.CheckConnection(); });
    EXPECT_EQ (result, 0);
    EXPECT_GE (std::chrono::steady_clock::now() - started, 4900ms);
    EXPECT_LT (took, 6s);
}

TEST_F (TalkingToTheUnit, AStopEndsTheReachabilityTestEarly)
{
    tcpip.setLimits (TCPIP::Limits {});
    unit.setHttpBehaviour (sim::HttpBehaviour::ignoreConnections);

    std::stop_source stop;
    std::jthread stopper ([&stop]
                          {
        std::this_thread::sleep_for (100ms);
        stop.request_stop(); });

    // A stop requested after 100 ms ends the five-second wait within a second, and the check still
    // returns 0.
    EXPECT_LT (timeOf ([&]
                       { EXPECT_EQ (tcpip.CheckConnection (stop.get_token()), 0); }),
               1s);
}

TEST_F (TalkingToTheUnit, AnErrorPageIsAReplyAllTheSame)
{
    unit.setHttpBehaviour (sim::HttpBehaviour::notFound);
    // A 404 page still counts as a reply with result 1; only isErrorPage tells it apart.
    ASSERT_EQ (tcpip.GetSite ("/dinfo", true), 1);
    EXPECT_TRUE (UnitReplies::isErrorPage (tcpip.GetLastAnswer()));
}

TEST_F (TalkingToTheUnit, StateDatagramsCountOnlyFromTheUnitsAddress)
{
#if defined(_WIN32)
    // wine binds a UDP socket given a loopback address other than 127.0.0.1 to the whole loopback
    // interface (as Windows does for interface addresses), so the stranger sends from 127.0.0.1.
    GTEST_SKIP() << "a stranger on 127.0.0.2 sends from 127.0.0.1 under wine";
#endif
    // The unit sends its state to the last client of its web server.
    ASSERT_EQ (tcpip.GetSite ("/info", false), 1);

    auto strangerConfig = loopbackUnitConfig ("127.0.0.2");
    strangerConfig.statePort = unit.config().statePort;
    sim::UnitSimulator stranger (strangerConfig);
    ASSERT_TRUE (stranger.start());
    stranger.setStateTarget ("127.0.0.1");
    stranger.setMeter (200);

    Broadcast broadcast ("LUMORARC", &data);
    data.devicePort = unit.config().statePort;
    data.deviceIp.set ("127.0.0.1");

    unit.turn (1, 99);
    std::string text;
    ASSERT_TRUE (waitUntil ([&]
                            { return ! (text = broadcast.ReceiveFromDevice()).empty(); }));
    // The first datagram accepted comes from the unit, whose address matches deviceIp.
    EXPECT_NE (text.find ("\"meter\": 0}"), std::string::npos);

    // Once the unit is silent, more than five stranger datagrams have been sent. Broadcast still
    // returns nothing for them, because their source is not deviceIp.
    unit.setSilent (true);
    ASSERT_TRUE (waitUntil ([&]
                            { return stranger.stateDatagramsSent() > 5; }));
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_EQ (broadcast.ReceiveFromDevice(), "");

    // Pointing deviceIp at the stranger makes its datagrams count, so the meter of 200 appears.
    data.deviceIp.set ("127.0.0.2");
    ASSERT_TRUE (waitUntil ([&]
                            { return ! (text = broadcast.ReceiveFromDevice()).empty(); }));
    EXPECT_NE (text.find ("\"meter\": 200}"), std::string::npos);
}

TEST_F (TalkingToTheUnit, OverlappingRequestsEachGetTheirOwnWholeReply)
{
    auto limits = tcpip.getLimits();
    limits.wholeReply = 2s;
    limits.firstReply = 2s;
    tcpip.setLimits (limits);

    const auto dinfo = unit.replyFor ("/dinfo");
    const auto info = unit.replyFor ("/info");
    std::atomic<int> wrong { 0 };

    {
        std::vector<std::jthread> callers;
        // Four callers alternate pages, and at each step neighbouring callers ask for different
        // ones: caller 0 starts with /dinfo and caller 1 with /info. Any failed fetch, or any
        // reply that is not exactly its own page, counts as wrong.
        for (int caller = 0; caller < 4; ++caller)
            callers.emplace_back ([&, caller]
                                  {
                for (int i = 0; i < 10; ++i)
                {
                    const auto dinfoPage = (caller + i) % 2 == 0;
                    const auto answer = tcpip.FetchSite (dinfoPage ? "/dinfo" : "/info", false);
                    if (answer.result != 1 || answer.reply != (dinfoPage ? dinfo : info))
                        ++wrong;
                    // The last answer is read at the same time as the fetches and then discarded.
                    tcpip.GetLastAnswer();
                } });

        // A fifth thread sets the same address twenty times while the fetches run.
        callers.emplace_back ([&]
                              {
            for (int i = 0; i < 20; ++i)
                tcpip.SetIP ("127.0.0.1"); });
    }

    EXPECT_EQ (wrong.load(), 0);
}
