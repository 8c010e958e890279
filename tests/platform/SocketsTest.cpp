/*
 * Tests the socket layer on loopback (0x7f000001): interface listing, a connect ended by its stop
 * callback, and a send to a closed peer that fails instead of raising a signal.
 */
#include "platform/Sockets.h"
#include "support/OwnTime.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST (Interfaces, ListLoopbackAsLoopback)
{
    bool sawLoopback = false;

    for (const auto& entry : platform::ipv4Interfaces())
        if (entry.address == 0x7f000001)
            sawLoopback = entry.isLoopback;

    EXPECT_TRUE (sawLoopback);
}

TEST (TcpSocket, AStopEndsAConnectThatWouldWait)
{
    // A listener whose queue is full drops further connection attempts: they wait until their limit.
    auto listener = platform::TcpListener::listen (0x7f000001, 0, 0);
    std::vector<platform::TcpSocket> fillers;

    // Four connects fill a backlog of zero, and their own results do not matter.
    for (int i = 0; i < 4; ++i)
    {
        fillers.push_back (platform::TcpSocket::create());
        fillers.back().connect (0x7f000001, listener.localPort(), 100ms, {});
    }

    auto socket = platform::TcpSocket::create();
    const lumora::test::OwnTime connecting;
    int asked = 0;
    // The stop callback answers true on its fourth call, so the connect must end as stopped long
    // before its 5 s limit.
    const auto result = socket.connect (0x7f000001, listener.localPort(), 5s, [&asked]
                                        { return ++asked > 3; });

    EXPECT_EQ (result, platform::IoResult::stopped);
    EXPECT_LT (connecting.elapsed(), 1s);
}

TEST (TcpSocket, SendingToAClosedPeerFailsWithoutASignal)
{
    auto listener = platform::TcpListener::listen (0x7f000001, 0, 4);
    auto client = platform::TcpSocket::create();
    ASSERT_EQ (client.connect (0x7f000001, listener.localPort(), 1s, {}), platform::IoResult::done);
    listener.accept (1s, {}).close();
    listener.close();

    const std::string block (65536, 'x');
    auto result = platform::IoResult::done;
    // The first blocks may still fit in socket buffers after the close, so up to 50 sends of 64
    // KiB give the failure time to appear.
    for (int i = 0; i < 50 && result == platform::IoResult::done; ++i)
        result = client.sendAll (block, 1s, {});

    EXPECT_EQ (result, platform::IoResult::failed);
}
