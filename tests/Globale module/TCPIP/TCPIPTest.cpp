/*
 * Runs the TCPIP client against scripted loopback servers and checks its return codes, replies and
 * log lines. GetSite returns 1 and stores the reply that GetLastAnswer hands back. A failure
 * returns a negative code, writes a coded line to the product log and leaves the stored reply as
 * it was. The second argument chooses between one receive and reading until the server closes.
 * Limits, a stop token and the exit flag bound the waits, and FetchSite returns its reply to its
 * own caller.
 */
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/Load&Safe/LoadFiles.h"
#include "Globale module/TCPIP/TCP & IP.h"
#include "support/OwnTime.h"
#include "support/ScriptedServer.h"
#include "support/ShortLimits.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"

#include <gtest/gtest.h>

#include <thread>

using namespace lumora::test;
using namespace std::chrono_literals;

namespace
{
struct HttpClient : public ::testing::Test
{
    HttpClient()
    {
        data.isMaster = true;
        // Only the tests of a silent peer wait for a limit, and they set their own: these are
        // generous for the replies that come, which arrive late on a loaded machine under wine.
        tcpip.setLimits (shortLimits (5s, 5s));
    }

    void pointAt (std::uint16_t port, const std::string& address = "127.0.0.1")
    {
        tcpip.SetIP (address);
        tcpip.setPort (port);
    }

    std::string productLog() const
    {
        // Reads the log the product writes under the data home named in the environment, so a test
        // can look for the coded line a failure left.
        const juce::File home (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
        return readText (logFile (home, "LumoraRC"));
    }

    /** A loopback port where nothing listens. */
    static std::uint16_t closedPort()
    {
        // Port 0 lets the system choose a free port, so the number read here was free a moment
        // ago.
        auto listener = platform::TcpListener::listen (0x7f000001, 0, 1);
        return listener.localPort(); // closed again when the listener goes
    }

    // These four members are built in this order, and each gets pointers to the ones above it, so
    // their declaration order must stay.
    ProductDesign design;
    GlobalData data { &design };
    SafeAndLoad files { &data, &design };
    TCPIP tcpip { &files, &data, &design };
};
}

LUMORA_THREADED_SUITE (HttpClient);

TEST_F (HttpClient, SendsOneGetAndKeepsTheWholeReplyReadUntilClose)
{
    // The two segments arrive 50 ms apart, and reading until close must join them into one reply.
    ScriptedServer server ({ "HTTP/1.1 200 OK\r\n\r\n{\"a\":", "[[1, 2]]}" }, 50ms);
    pointAt (server.port());

    EXPECT_EQ (tcpip.GetSite ("/info", false), 1);
    EXPECT_EQ (tcpip.GetLastAnswer(), "HTTP/1.1 200 OK\r\n\r\n{\"a\":[[1, 2]]}");
    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (server.requests()[0], "GET /info HTTP/1.1\r\nHost:127.0.0.1\r\nContent-Length:0\r\nConnection: close\r\n\r\n");
}

TEST_F (HttpClient, OneReceiveModeKeepsOnlyTheFirstSegment)
{
    // The second part comes long after the first, so that even a client held up by a busy machine
    // has made its one receive by then.
    ScriptedServer server ({ "first part", " second part" }, 2s);
    pointAt (server.port());

    // true asks for one receive, so only what the first read returns is kept.
    EXPECT_EQ (tcpip.GetSite ("/dinfo", true), 1);
    EXPECT_EQ (tcpip.GetLastAnswer(), "first part");
}

TEST_F (HttpClient, AUnitThatClosesWithoutAByteGivesAnEmptyReplyUntilCloseButFailsInOneReceive)
{
    ScriptedServer server ({});
    pointAt (server.port());

    // Reading until close accepts a connection closed without data as an empty reply.
    EXPECT_EQ (tcpip.GetSite ("/info", false), 1);
    EXPECT_EQ (tcpip.GetLastAnswer(), "");

    // One receive treats the same close as a failure: it returns -8 and logs code 207.
    EXPECT_EQ (tcpip.GetSite ("/info", true), -8);
    EXPECT_NE (productLog().find ("207:::Fehler in der GetLine Abfrage"), std::string::npos);
}

TEST_F (HttpClient, FailuresKeepThePreviousReplyAndLogTheirCode)
{
    {
        // This server closes with its scope, and its reply stays as the last answer that every
        // failing case below must leave untouched.
        ScriptedServer server ({ "kept" });
        pointAt (server.port());
        ASSERT_EQ (tcpip.GetSite ("/dinfo", true), 1);
    }

    struct Case
    {
        std::string address;
        std::string page;
        int result;
        std::string logged;
    };

    const auto nobody = closedPort();
    // An empty page fails with -3 before any connect. Every other case fails at the connect with
    // -6: a closed port, an empty address, three parts, an octet above 255 or a leading space.
    const Case cases[] {
        { "127.0.0.1", "", -3, "202:::Es wurde keine aufzurufende Seite angegeben" },
        { "127.0.0.1", "/dinfo", -6, "205:::Fehler beim Verbinden auf den Socket" },
        { "", "/dinfo", -6, "205:::" }, // never a broadcast
        { "10.0.0", "/dinfo", -6, "205:::" },
        { "256.1.1.1", "/dinfo", -6, "205:::" },
        { " 127.0.0.1", "/dinfo", -6, "205:::" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address + " " + c.page);
        pointAt (nobody, c.address);
        EXPECT_EQ (tcpip.GetSite (c.page, true), c.result);
        EXPECT_EQ (tcpip.GetLastAnswer(), "kept");
        EXPECT_NE (productLog().find (c.logged), std::string::npos);
    }
}

TEST_F (HttpClient, ASilentUnitCostsNoMoreThanTheReplyLimitAndAStopEndsTheWaitSooner)
{
    auto limits = tcpip.getLimits();
    // Only the first-reply limit is cut, so the 300 ms wait on the silent listener is what ends
    // the first call.
    limits.firstReply = 300ms;
    tcpip.setLimits (limits);

    // A listener that never accepts still completes the connection: only the reply is missing.
    auto silent = platform::TcpListener::listen (0x7f000001, 0, 4);
    pointAt (silent.localPort());

    const OwnTime limited;
    EXPECT_EQ (tcpip.GetSite ("/dinfo", true), -8);
    EXPECT_LT (limited.elapsed(), 1s);

    // With both limits at 10 s, only the stop requested after 100 ms can end the second call
    // within a second.
    limits.firstReply = 10s;
    limits.wholeReply = 10s;
    tcpip.setLimits (limits);
    std::stop_source stop;
    std::jthread stopper ([&stop]
                          {
        std::this_thread::sleep_for (100ms);
        stop.request_stop(); });

    const OwnTime stopped;
    EXPECT_EQ (tcpip.GetSite ("/info", false, stop.get_token()), -8);
    EXPECT_LT (stopped.elapsed(), 1s);

    // With the exit flag set, a call returns a negative code within 200 ms even though the 10 s
    // limits are still in place; only the sign is checked.
    data.pleaseExit = true;
    const OwnTime exiting;
    EXPECT_LT (tcpip.GetSite ("/info", false), 0);
    EXPECT_LT (exiting.elapsed(), 200ms);
}

TEST_F (HttpClient, AReplyBeyondTheSizeLimitFails)
{
    ScriptedServer server ({ std::string (4000, 'x') });
    auto limits = tcpip.getLimits();
    // The 4000-byte reply is larger than the 1000-byte limit, so the read fails with -8 and logs
    // code 230.
    limits.maxReplySize = 1000;
    tcpip.setLimits (limits);
    pointAt (server.port());

    EXPECT_EQ (tcpip.GetSite ("/info", false), -8);
    EXPECT_NE (productLog().find ("230:::Fehler beim Downloaden des Images"), std::string::npos);
}

TEST_F (HttpClient, FetchSiteHandsEachCallerItsOwnReply)
{
    ScriptedServer first ({ "first" });
    ScriptedServer second ({ "second" });

    TCPIP other { &files, &data, &design };
    pointAt (first.port());
    other.SetIP ("127.0.0.1");
    other.setPort (second.port());

    std::string firstReply, secondReply;
    {
        std::jthread a ([&]
                        { firstReply = tcpip.FetchSite ("/dinfo", false).reply; });
        std::jthread b ([&]
                        { secondReply = other.FetchSite ("/dinfo", false).reply; });
    }

    EXPECT_EQ (firstReply, "first");
    EXPECT_EQ (secondReply, "second");
}

TEST_F (HttpClient, ReachabilityTellsAnOpenPortFromARefusedOneAtOnce)
{
    ScriptedServer server ({});
    pointAt (server.port());
    // A server that accepts and then closes without sending a byte still counts as reachable.
    EXPECT_EQ (tcpip.CheckConnection(), 1);

    pointAt (closedPort());
    const OwnTime refused;
    // A refused port gives 0 well inside 500 ms, without waiting for a limit.
    EXPECT_EQ (tcpip.CheckConnection(), 0);
    EXPECT_LT (refused.elapsed(), 500ms);

    // An empty address counts as unreachable even on the live port.
    pointAt (server.port(), "");
    EXPECT_EQ (tcpip.CheckConnection(), 0);
}

TEST_F (HttpClient, SetIPStoresTheAddressOnDiskInTheUsedListAndThenUsesIt)
{
    tcpip.SetIP ("10.201.1.2");
    EXPECT_EQ (tcpip.GetIP(), "10.201.1.2");
    // SetIP also writes the address into slot 1 of the used list and into IP.txt in the settings
    // folder.
    EXPECT_EQ (data.usedIps.get (1), "10.201.1.2");
    ASSERT_TRUE (files.getSettingsFolder().has_value());
    EXPECT_EQ (readText (files.getSettingsFolder()->getChildFile ("IP.txt")), "10.201.1.2");

    // Once the exit flag is set, SetIP changes neither the address in use, nor the list, nor the
    // file.
    data.pleaseExit = true;
    tcpip.SetIP ("10.201.2.2");
    EXPECT_EQ (tcpip.GetIP(), "10.201.1.2");
    EXPECT_EQ (data.usedIps.get (1), "10.201.1.2");
    EXPECT_EQ (readText (files.getSettingsFolder()->getChildFile ("IP.txt")), "10.201.1.2");
}

TEST_F (HttpClient, SendAllRefusesAnEmptyOrNegativeLength)
{
    auto socket = platform::TcpSocket::create();
    // The length checks come first: zero gives -1 and logs 240, and a negative length gives -2 and
    // logs 241. Only a valid length reaches the socket, which fails with -3 here because it never
    // connected.
    EXPECT_EQ (tcpip.SendAll (socket, "", 0, {}), -1);
    EXPECT_EQ (tcpip.SendAll (socket, "x", -1, {}), -2);
    EXPECT_EQ (tcpip.SendAll (socket, "x", 1, {}), -3); // not connected

    const auto log = productLog();
    EXPECT_NE (log.find ("240:::Send String ist leer"), std::string::npos);
    EXPECT_NE (log.find ("241:::Keine groe\xc3\x9f"
                         "en Angabe vom Send String"),
               std::string::npos);
}
