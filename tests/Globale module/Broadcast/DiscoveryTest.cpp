/*
 * Runs real discoveries from the runner's studio namespace into its unit namespaces, where
 * simulated units answer on ports of the test's own, and checks what Broadcast counts, names and
 * returns. Before any socket is used, the fixture takes a turn on the namespaces that is shared
 * across test processes, then sets short timings. Each test adds units per link before calling
 * BroadcastToAllInterfaces or BroadcastOnInterface, and reads the answer slots from 1. Later tests
 * cover concurrent instances, a peer that never stops answering, shutdown, and the state
 * receiver's sender check.
 */
#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "support/InstanceParts.h"
#include "support/LoopbackUnit.h"
#include "support/OwnTime.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"
#include "support/UnitNamespacesTurn.h"

#include "NetworkIsolation.h"

#include "platform/NetworkNamespace.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace lumora;
using namespace lumora::test;
using namespace std::chrono_literals;

namespace
{
// Our own ports, so that discoveries of processors in other tests cannot answer or block ours.
constexpr std::uint16_t studioPort = 14028;
// Units listen here and answer to studioPort, which the Broadcast under test binds; that is why
// ResultsOfOneInterface can block it with a socket of its own.
constexpr std::uint16_t unitPort = 14029;

/** Discovery between the runner's studio namespace and its unit namespaces, unit i at 10.201.i.2.
    Runs one such test at a time across the test processes, as they share the namespaces. */
struct Discovery : public ::testing::Test
{
    // The skips come before the turn is entered, so a skipped test never delays the discoveries of
    // other processes. The 300 ms window and 1500 ms limit set here drive the time bounds asserted
    // below.
    void SetUp() override
    {
#if defined(_WIN32)
        GTEST_SKIP() << "the simulated units live in unit namespaces, which a Windows program under wine cannot "
                        "enter; tools/windows/end-to-end.sh meets the Linux unit simulator from Windows";
#endif
        unitNamespaces = lumora::tools::runnerUnitNamespaces();

        if (unitNamespaces.empty())
            GTEST_SKIP() << "needs the namespace runner's unit namespaces (run-in-netns.sh --units N)";

        // Without the turn, two processes would broadcast into the same namespaces and count each
        // other's units.
        ASSERT_TRUE (turn.enter (120000)) << "another discovery test held the namespaces too long";

        Broadcast::Timing timing;
        timing.localPort = studioPort;
        timing.unitPort = unitPort;
        timing.listenWindow = 300ms;
        timing.interfaceLimit = 1500ms;
        broadcast.setTiming (timing);
    }

    int unitLinks() const { return static_cast<int> (unitNamespaces.size()); }

    static std::string unitAddress (int link) { return "10.201." + std::to_string (link) + ".2"; }

    /** A simulated unit in the namespace of the given link (from 1), answering discovery on our ports. */
    sim::UnitSimulator& addUnit (int link, const std::string& serial)
    {
        sim::UnitConfig config;
        config.address = unitAddress (link);
        // Links count from 1 while the namespace list starts at 0, so link 1 runs in
        // unitNamespaces[0].
        config.networkNamespace = unitNamespaces[static_cast<size_t> (link - 1)];
        config.httpPort = 0;
        config.discoveryPort = unitPort;
        config.answerPort = studioPort;
        config.serial = serial;
        units.push_back (std::make_unique<sim::UnitSimulator> (config));
        // A unit that fails to start is still kept and returned, so the test goes on and fails on
        // its counts.
        EXPECT_TRUE (units.back()->start()) << "unit " << serial << " on link " << link;
        return *units.back();
    }

    // Sets make the check independent of the order in which answers filled slots 1 to getCount().
    std::set<std::string> foundIps() const
    {
        std::set<std::string> found;
        for (int i = 1; i <= broadcast.getCount(); ++i)
            found.insert (broadcast.getIp (i));
        return found;
    }

    std::set<juce::String> foundNames() const
    {
        std::set<juce::String> found;
        for (int i = 1; i <= broadcast.getCount(); ++i)
            found.insert (broadcast.getName (i));
        return found;
    }

    // Member order matters: design exists before data points at it, and data before broadcast
    // takes its address. The units come last, so they are destroyed first.
    lumora::test::UnitNamespacesTurn turn;
    std::vector<std::string> unitNamespaces;
    ProductDesign design;
    GlobalData data { &design };
    Broadcast broadcast { "LUMORARC", &data };
    std::vector<std::unique_ptr<sim::UnitSimulator>> units;
};

/** Sends answers from inside a unit namespace to the studio's discovery port every 50 ms. */
class PersistentAnswerer
{
public:
    // Sends to the studio end of the link, 10.201.link.1, cycling through twenty serials, so the
    // answers are more distinct units than a discovery keeps. If entering the namespace fails, the
    // thread just ends and nothing is sent.
    PersistentAnswerer (const std::string& unitNamespace, int link)
        : thread ([=] (std::stop_token stop)
                  {
              if (! platform::enterNetworkNamespace (unitNamespace))
                  return;

              auto socket = platform::UdpSocket::create();
              const auto studio = *platform::parseIpv4 ("10.201." + std::to_string (link) + ".1");
              for (int i = 0; ! stop.stop_requested(); ++i)
              {
                  socket.sendTo ("{\"device\": \"LUMORARC" + std::to_string (i % 20) + "\"}", studio, studioPort);
                  std::this_thread::sleep_for (50ms);
              } })
    {
    }

private:
    // std::jthread requests stop and joins on destruction, so the answers end when the answerer
    // leaves scope.
    std::jthread thread;
};
}

LUMORA_THREADED_SUITE (Discovery);

TEST_F (Discovery, WithoutUnitsFindsNothingAndLogsStartAndEnd)
{
    int result = 0;
    // The bound is 500 ms per link plus 1000 ms; with two links that is 2000 ms. A run that waited
    // the 1500 ms interface limit on each link, instead of the 300 ms window, would exceed it.
    EXPECT_LT (OwnTime::of ([&]
                            { result = broadcast.BroadcastToAllInterfaces(); }),
               std::chrono::milliseconds (500 * unitLinks() + 1000));
    // Finding nothing still returns 1; the -6 seen below comes only from BroadcastOnInterface.
    EXPECT_EQ (result, 1);

    EXPECT_EQ (broadcast.getCount(), 0);
    EXPECT_EQ (data.answerCount.load(), 0);
    EXPECT_FALSE (data.broadcastRunning.load());

    // The log is looked up under the data home that the environment's XDG_DATA_HOME names.
    const juce::File home (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
    const auto log = readText (logFile (home, "Pellido"));
    EXPECT_NE (log.find ("1:::Start Broadcast To All Interfaces"), std::string::npos);
    EXPECT_NE (log.find ("1:::Ended Broadcast To All Interfaces"), std::string::npos);
}

TEST_F (Discovery, FindsTheUnitOnEachLinkByItsAddressAndSerial)
{
    std::set<std::string> expectedIps;
    std::set<juce::String> expectedNames;

    for (int link = 1; link <= unitLinks(); ++link)
    {
        const auto serial = "LUMORARC0" + std::to_string (link);
        addUnit (link, serial);
        expectedIps.insert (unitAddress (link));
        expectedNames.insert (serial);
    }

    EXPECT_EQ (broadcast.BroadcastToAllInterfaces(), 1);

    EXPECT_EQ (broadcast.getCount(), unitLinks());
    EXPECT_EQ (data.answerCount.load(), unitLinks());
    EXPECT_EQ (foundIps(), expectedIps);
    EXPECT_EQ (foundNames(), expectedNames);
    // GlobalData's address list mirrors Broadcast's slot 1, and the last hit is the address in the
    // last filled slot, here slot unitLinks().
    EXPECT_EQ (data.answerIps.get (1), broadcast.getIp (1));
    EXPECT_EQ (broadcast.getLastHitIp(), broadcast.getIp (unitLinks()));
    EXPECT_EQ (foundIps().count ("127.0.0.1"), 0u);

    for (const auto& unit : units)
        EXPECT_EQ (unit->discoveryRequests(), 1); // one request per link, none through loopback
}

TEST_F (Discovery, EachDiscoveryStartsFromEmptyListsAndARepeatedAnswerKeepsItsSlot)
{
    if (unitLinks() < 2)
        GTEST_SKIP() << "needs two unit links";

    // Three units, two of them behind one address; the third answers twice from its address.
    auto& first = addUnit (1, "LUMORARC01");
    auto& third = addUnit (1, "LUMORARC03");
    addUnit (2, "LUMORARC02");
    addUnit (2, "LUMORARC02");
    broadcast.BroadcastToAllInterfaces();
    ASSERT_EQ (broadcast.getCount(), 3);
    ASSERT_EQ (foundNames(), (std::set<juce::String> { "LUMORARC01", "LUMORARC02", "LUMORARC03" }));

    // What the unit checks after that discovery left beside its answers.
    for (int i = 1; i <= 3; ++i)
    {
        // Fills found serials and device names (deviceNames counts from 0), so the next discovery
        // can be seen clearing them rather than only overwriting slot 1.
        data.SetFoundSerial (i, broadcast.getName (i).toStdString());
        data.deviceNames.set (i - 1, "Studio " + std::to_string (i));
    }

    // With both units of link 1 silent, only LUMORARC02 answers, and it must land in slot 1 again.
    first.setSilent (true);
    third.setSilent (true);
    broadcast.BroadcastToAllInterfaces();

    EXPECT_EQ (broadcast.getCount(), 1);
    EXPECT_EQ (broadcast.getName (1), "LUMORARC02");
    EXPECT_EQ (broadcast.getIp (1), unitAddress (2));
    EXPECT_EQ (broadcast.getLastHitIp(), unitAddress (2));
    EXPECT_EQ (data.answerCount.load(), 1);
    EXPECT_EQ (data.answerIps.get (1), unitAddress (2));

    const auto latest = broadcast.latestAnswers();
    EXPECT_EQ (latest.count, 1);
    // latestAnswers shares Broadcast's slot numbers, so slot 1 holds the one answer and every slot
    // from 2 on must be empty.
    for (int i = 2; i < Broadcast::listSize; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (broadcast.getName (i), "");
        EXPECT_EQ (broadcast.getIp (i), "");
        EXPECT_EQ (latest.names[static_cast<size_t> (i)], "");
        EXPECT_EQ (latest.ips[static_cast<size_t> (i)], "");
        EXPECT_EQ (data.answerIps.get (i), "");
    }
    for (int i = 0; i < GlobalData::listSize; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (data.foundSerials.get (i), "");
        EXPECT_EQ (data.deviceNames.get (i), "");
    }
}

TEST_F (Discovery, CountsAUnitThatAnswersTwiceOnce)
{
    addUnit (1, "LUMORARC01");
    addUnit (1, "LUMORARC01"); // the same serial again from the same link
    // Here the same serial also comes from a different address and still takes one slot.
    if (unitLinks() >= 2)
        addUnit (2, "LUMORARC01"); // and from another one

    broadcast.BroadcastToAllInterfaces();
    EXPECT_EQ (broadcast.getCount(), 1);
    EXPECT_EQ (data.answerCount.load(), 1);
    EXPECT_EQ (broadcast.getName (1), "LUMORARC01");
}

TEST_F (Discovery, IgnoresAnswersOfOtherProductsAndMalformedOnes)
{
    addUnit (1, "OTHER00001");
    // Both answers name the product yet fail. The first has no colon, so it yields no name. The
    // second has its colon and value beyond the bytes read, so only 'L's are parsed.
    addUnit (1, "x").setDiscoveryAnswer ("no colon in here LUMORARC");
    addUnit (1, "x").setDiscoveryAnswer (std::string (2000, 'L') + ": \"LUMORARC-late\""); // beyond the 512 bytes read

    // -6 stands for no accepted answer on the interface, whether none came (as at the start of
    // ResultsOfOneInterface) or every one was rejected.
    EXPECT_EQ (broadcast.BroadcastOnInterface (*platform::parseIpv4 ("10.201.1.255")), -6);
    EXPECT_EQ (broadcast.getCount(), 0);

    addUnit (1, "LUMORARC01");
    EXPECT_EQ (broadcast.BroadcastOnInterface (*platform::parseIpv4 ("10.201.1.255")), 1);
    EXPECT_EQ (broadcast.getCount(), 1);
    EXPECT_EQ (broadcast.getName (1), "LUMORARC01");
}

TEST_F (Discovery, KeepsNineOfMoreThanNineUnits)
{
    std::set<juce::String> serials;
    for (int i = 1; i <= 12; ++i)
    {
        const auto serial = "LUMORARC" + juce::String (i).paddedLeft ('0', 2).toStdString();
        // Units go round the links: with two links, odd numbers land on link 1 and even ones on
        // link 2.
        addUnit (1 + (i - 1) % unitLinks(), serial);
        serials.insert (serial);
    }

    EXPECT_EQ (broadcast.BroadcastToAllInterfaces(), 1);
    // Which of the twelve serials win depends on arrival order, so only the count and membership
    // are checked.
    EXPECT_EQ (broadcast.getCount(), Broadcast::maxAnswers);
    EXPECT_EQ (data.answerCount.load(), Broadcast::maxAnswers);

    const auto names = foundNames();
    EXPECT_EQ (names.size(), static_cast<size_t> (Broadcast::maxAnswers));
    for (const auto& name : names)
        EXPECT_EQ (serials.count (name), 1u) << name;
}

TEST_F (Discovery, ResultsOfOneInterface)
{
    const auto link1 = *platform::parseIpv4 ("10.201.1.255");
    EXPECT_EQ (broadcast.BroadcastOnInterface (link1), -6);

    {
        // With studioPort taken by this socket, the discovery cannot bind its answer port and
        // returns 10. Closing the block frees the port for the calls after it.
        auto holder = platform::UdpSocket::create();
        ASSERT_TRUE (holder.bind (0, studioPort));
        EXPECT_EQ (broadcast.BroadcastOnInterface (link1), 10);
    }

    addUnit (1, "LUMORARC01");
    // On failure, the unit's request count shows whether the request reached it at all.
    EXPECT_EQ (broadcast.BroadcastOnInterface (link1), 1) << units.back()->discoveryRequests();

    units.back()->setDiscoveryAnswer ("{\"device\": \"OTHER\"}");
    EXPECT_EQ (broadcast.BroadcastOnInterface (link1), 1); // rejected answers, but an earlier one counts
}

TEST_F (Discovery, APeerThatKeepsAnsweringCannotHoldAnInterfaceBeyondItsLimit)
{
    PersistentAnswerer answerer (unitNamespaces[0], 1);

    const auto started = std::chrono::steady_clock::now();
    const OwnTime ownTime;
    // The peer never stops answering, so only the 1500 ms interface limit ends listening. The wall
    // clock must come close to that (1400 ms leaves slack) while OwnTime stays under 2500 ms, and
    // the twenty serials fill every slot.
    EXPECT_EQ (broadcast.BroadcastOnInterface (*platform::parseIpv4 ("10.201.1.255")), 1);
    EXPECT_LT (ownTime.elapsed(), 2500ms);
    EXPECT_GE (std::chrono::steady_clock::now() - started, 1400ms);
    EXPECT_EQ (broadcast.getCount(), Broadcast::maxAnswers);
}

TEST_F (Discovery, TwoDiscoveriesAtOnceTakeTurnsAndBothFindTheUnits)
{
    for (int link = 1; link <= unitLinks(); ++link)
        addUnit (link, "LUMORARC0" + std::to_string (link));

    // Shares the same GlobalData but keeps its own lists, and copies the timing so its ports match
    // the units'.
    Broadcast other ("LUMORARC", &data);
    other.setTiming (broadcast.getTiming());

    {
        // Leaving the block joins all three jthreads before the counts are read. Each instance
        // ending with every unit shows the runs took turns instead of taking each other's answers.
        std::jthread search ([this]
                             { broadcast.BroadcastToAllInterfaces(); });
        std::jthread recheck ([this]
                              { broadcast.BroadcastToAllInterfaces(); });
        std::jthread otherInstance ([&other]
                                    { other.BroadcastToAllInterfaces(); });
    }

    EXPECT_EQ (broadcast.getCount(), unitLinks());
    EXPECT_EQ (other.getCount(), unitLinks());
}

TEST_F (Discovery, ADiscoveryThatNeverGetsItsTurnFindsNothing)
{
    for (int link = 1; link <= unitLinks(); ++link)
        addUnit (link, "LUMORARC0" + std::to_string (link));
    broadcast.BroadcastToAllInterfaces();
    ASSERT_EQ (broadcast.getCount(), unitLinks());

    // A rise in this total after the first discovery means the other instance has sent its
    // request, so it holds the turn.
    const auto requests = [this]
    {
        int sent = 0;
        for (const auto& unit : units)
            sent += unit->discoveryRequests();
        return sent;
    };
    const auto before = requests();

    // Another instance's discovery holds the turn far longer than this one waits for it.
    Broadcast other ("LUMORARC", nullptr);
    auto slow = broadcast.getTiming();
    slow.listenWindow = 10s;
    slow.interfaceLimit = 10s;
    other.setTiming (slow);

    // The stop token lets the jthread's destructor cut the 10 s discovery short at the end of the
    // test.
    std::jthread holder ([&other] (std::stop_token stop)
                         { other.BroadcastToAllInterfaces (stop); });
    ASSERT_TRUE (waitUntil ([&]
                            { return requests() > before; }));

    // After only 300 ms of waiting, this run gives up while the other still holds the turn, yet it
    // must leave its lists empty.
    auto timing = broadcast.getTiming();
    timing.turnWait = 300ms;
    broadcast.setTiming (timing);
    broadcast.BroadcastToAllInterfaces();

    // The earlier discovery's answers do not pass for this one's.
    EXPECT_EQ (broadcast.getCount(), 0);
}

TEST_F (Discovery, EndsSoonOnShutdown)
{
    // A run ended by its 5 s window would miss the 300 ms bound by far, so only SetPleaseExit can
    // end it in time.
    auto timing = broadcast.getTiming();
    timing.listenWindow = 5s;
    timing.interfaceLimit = 10s;
    broadcast.setTiming (timing);

    // The exit comes while the discovery listens (some way into its window); what counts is how
    // soon it ends after that.
    bool listened = false;
    std::chrono::steady_clock::time_point exitRequested;
    std::jthread exit ([&]
                       {
        listened = waitUntil ([this]
                              { return data.broadcastRunning.load(); });
        std::this_thread::sleep_for (200ms);
        exitRequested = std::chrono::steady_clock::now();
        data.SetPleaseExit(); });

    // A discovery cut short by the exit still returns 1.
    EXPECT_EQ (broadcast.BroadcastToAllInterfaces(), 1);
    const auto ended = std::chrono::steady_clock::now();
    // Joining first makes the thread's writes to listened and exitRequested visible before they
    // are read.
    exit.join();
    ASSERT_TRUE (listened);
    EXPECT_LT (ended - exitRequested, 300ms);
    EXPECT_FALSE (data.broadcastRunning.load());
}

TEST_F (Discovery, TheStateReceiverTakesTheUnitOnItsLinkAndNoOtherSender)
{
    auto& unit = addUnit (1, "LUMORARC01");
    // The unit sends its state to the studio end of link 1. The receiver reads devicePort and
    // keeps only datagrams sent from deviceIp.
    unit.setStateTarget ("10.201.1.1");

    data.devicePort = unit.config().statePort;
    data.deviceIp.set (unitAddress (1));

    std::string text;
    // Each receive gives one datagram or an empty string, so it is polled until a state message
    // comes.
    ASSERT_TRUE (waitUntil ([&]
                            { return ! (text = broadcast.ReceiveFromDevice()).empty(); }));
    EXPECT_EQ (text.rfind ("{\"state\":[[", 0), 0u);

    // Unit 1 keeps sending to the same port, so empty receives show the sender's address is
    // checked, not just the port.
    data.deviceIp.set (unitAddress (2));
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_EQ (broadcast.ReceiveFromDevice(), "");
}
