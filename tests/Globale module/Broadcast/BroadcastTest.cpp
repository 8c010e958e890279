#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "support/HandedState.h"
#include "support/OwnTime.h"
#include "support/ThreadedSuite.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace
{
constexpr platform::Ipv4Address loopback = 0x7f000001;

/** A UDP port on loopback that is free right now. */
std::uint16_t freeUdpPort()
{
    auto probe = platform::UdpSocket::create();
    probe.bind (loopback, 0);
    return probe.localPort();
}

/** Sends a datagram from the given loopback address to the port every 10 ms until it goes. */
class Chatter
{
public:
    Chatter (platform::Ipv4Address from, std::uint16_t to, std::string text)
        : thread ([=] (std::stop_token stop)
                  {
              auto socket = platform::UdpSocket::create();
              socket.bind (from, 0);
              while (! stop.stop_requested())
              {
                  socket.sendTo (text, loopback, to);
                  std::this_thread::sleep_for (10ms);
              } })
    {
    }

private:
    std::jthread thread;
};

struct StateReceiver : public ::testing::Test
{
    StateReceiver()
    {
        data.devicePort = port;
        data.deviceIp.set ("127.0.0.1");
    }

    /** Lets a receive wait as long as a datagram may take on a busy machine: its socket exists only
        while it waits, and its usual wait is shorter than a sender that is not scheduled may leave. */
    void waitLongForEachState()
    {
        auto timing = broadcast.getTiming();
        timing.stateWait = lumora::test::patience;
        broadcast.setTiming (timing);
    }

    ProductDesign design;
    GlobalData data { &design };
    Broadcast broadcast { "LUMORARC", &data };
    const std::uint16_t port = freeUdpPort();
};
}

LUMORA_THREADED_SUITE (StateReceiver);

TEST_F (StateReceiver, TakesADatagramFromTheUnitUpToItsFirstZeroByte)
{
    waitLongForEachState();
    Chatter unit (loopback, port, std::string ("{\"state\":[[1, 2]]}\0tail", 24));

    EXPECT_EQ (broadcast.ReceiveFromDevice(), "{\"state\":[[1, 2]]}");
}

TEST_F (StateReceiver, IgnoresAStrangerAndGivesUpAfterItsWait)
{
#if defined(_WIN32)
    // wine binds a UDP socket given a loopback address other than 127.0.0.1 to the whole loopback
    // interface (as Windows does for interface addresses), so the stranger sends from 127.0.0.1.
    GTEST_SKIP() << "a stranger on 127.0.0.2 sends from 127.0.0.1 under wine";
#endif
    Chatter stranger (0x7f000002, port, "{\"state\":[[9, 9]]}");

    for (int attempt = 0; attempt < 5; ++attempt)
    {
        std::string text;
        EXPECT_LT (lumora::test::OwnTime::of ([&]
                                              { text = broadcast.ReceiveFromDevice(); }),
                   200ms);
        EXPECT_EQ (text, "");
    }
}

TEST_F (StateReceiver, SkipsAnotherUnitsDatagramsThatComeFirstAndTakesItsOwn)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a stranger on 127.0.0.2 sends from 127.0.0.1 under wine";
#endif
    // Two units stream to this host in step, the other one always just before the own one.
    waitLongForEachState();
    std::jthread units ([this] (std::stop_token stop)
                        {
        auto other = platform::UdpSocket::create();
        other.bind (0x7f000002, 0);
        auto own = platform::UdpSocket::create();
        own.bind (loopback, 0);
        while (! stop.stop_requested())
        {
            other.sendTo ("{\"state\":[[9, 9]]}", loopback, port);
            std::this_thread::sleep_for (2ms);
            own.sendTo ("{\"state\":[[1, 2]]}", loopback, port);
            std::this_thread::sleep_for (10ms);
        } });

    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_EQ (broadcast.ReceiveFromDevice(), "{\"state\":[[1, 2]]}") << attempt;
}

TEST_F (StateReceiver, ReadsAtMost2047BytesOfALongDatagram)
{
    waitLongForEachState();
    Chatter unit (loopback, port, std::string (3000, 'x'));

    EXPECT_EQ (broadcast.ReceiveFromDevice(), std::string (2047, 'x'));
}

TEST_F (StateReceiver, GivesNothingWithoutAUnitAddressOrWhileThePortIsTaken)
{
    Chatter unit (loopback, port, "state");

    data.deviceIp.set ("");
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_EQ (broadcast.ReceiveFromDevice(), "");

    data.deviceIp.set ("127.0.0.1");
    auto holder = platform::UdpSocket::create();
    ASSERT_TRUE (holder.bind (0, port));
    EXPECT_EQ (broadcast.ReceiveFromDevice(), "");

    data.devicePort = 0;
    EXPECT_EQ (broadcast.ReceiveFromDevice(), "");
}

TEST (BroadcastLists, ReadAndWriteOnlyEntriesInsideTheLists)
{
    Broadcast broadcast ("LUMORARC", nullptr);
    broadcast.setName (3, "LUMORARC03");
    broadcast.setIp (3, "10.201.1.2");
    broadcast.setName (10, "outside");
    broadcast.setIp (-1, "outside");

    EXPECT_EQ (broadcast.getName (3), "LUMORARC03");
    EXPECT_EQ (broadcast.getIp (3), "10.201.1.2");
    EXPECT_EQ (broadcast.getName (10), "");
    EXPECT_EQ (broadcast.getIp (-1), "");
    EXPECT_EQ (broadcast.getCount(), 0);
}

namespace
{
/** A further instance's receive on the fixture's port, for another unit. */
struct OtherInstance
{
    OtherInstance (ProductDesign& design, std::uint16_t port, const char* unitAddress, const Broadcast::Timing& timing)
        : data (&design)
    {
        data.devicePort = port;
        data.deviceIp.set (unitAddress);
        broadcast.setTiming (timing);
    }

    GlobalData data;
    Broadcast broadcast { "LUMORARC", &data };
};

}

TEST_F (StateReceiver, InstancesOnOnePortEachTakeOnlyTheirOwnUnitsDatagramsAtTheSameTime)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a unit on 127.0.0.2 sends from 127.0.0.1 under wine";
#endif
    // Two instances of the process, each with its own unit, whose state comes to the same port.
    waitLongForEachState();
    OtherInstance other (design, port, "127.0.0.2", broadcast.getTiming());
    Chatter ownUnit (loopback, port, "{\"state\":[[1, 1]]}");
    Chatter otherUnit (0x7f000002, port, "{\"state\":[[2, 2]]}");

    for (int attempt = 0; attempt < 5; ++attempt)
    {
        SCOPED_TRACE (attempt);
        std::string own, others;
        {
            std::jthread otherReceive ([&]
                                       { others = other.broadcast.ReceiveFromDevice(); });
            own = broadcast.ReceiveFromDevice();
        }
        EXPECT_EQ (own, "{\"state\":[[1, 1]]}");
        EXPECT_EQ (others, "{\"state\":[[2, 2]]}");
    }

    // The same without a thread of the instances waiting.
    lumora::test::HandedState ownState, otherState;
    broadcast.listenForDeviceState (ownState.receiver());
    other.broadcast.listenForDeviceState (otherState.receiver());
    ASSERT_TRUE (lumora::test::waitUntil ([&]
                                          { return ownState.get().has_value() && otherState.get().has_value(); }));
    EXPECT_EQ (*ownState.get(), "{\"state\":[[1, 1]]}");
    EXPECT_EQ (*otherState.get(), "{\"state\":[[2, 2]]}");
}

TEST_F (StateReceiver, InstancesShareOneReceiveThatTheLastOneLeavingStops)
{
    const auto portsBefore = StatePort::openPorts();
    auto first = std::make_unique<OtherInstance> (design, port, "127.0.0.1", Broadcast::Timing { .stateWait = lumora::test::patience });
    auto second = std::make_unique<OtherInstance> (design, port, "127.0.0.1", Broadcast::Timing { .stateWait = lumora::test::patience });
    {
        Chatter unit (loopback, port, "{\"state\":[[1, 1]]}");
        EXPECT_EQ (first->broadcast.ReceiveFromDevice(), "{\"state\":[[1, 1]]}");
        EXPECT_EQ (second->broadcast.ReceiveFromDevice(), "{\"state\":[[1, 1]]}");
        EXPECT_EQ (StatePort::openPorts(), portsBefore + 1);

        first.reset();
        EXPECT_EQ (StatePort::openPorts(), portsBefore + 1);
        EXPECT_EQ (second->broadcast.ReceiveFromDevice(), "{\"state\":[[1, 1]]}");
    }

    // A listen still open when the instance goes is neither answered nor running afterwards.
    lumora::test::HandedState left;
    second->broadcast.listenForDeviceState (left.receiver());
    second->broadcast.stopListening();
    second.reset();
    EXPECT_FALSE (left.get().has_value());

    // The port is closed with its thread: anyone may bind it again.
    EXPECT_EQ (StatePort::openPorts(), portsBefore);
    auto probe = platform::UdpSocket::create();
    EXPECT_TRUE (probe.bind (0, port));
}
