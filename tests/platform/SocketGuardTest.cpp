#include "platform/SocketGuard.h"
#include "platform/Sockets.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

LUMORA_FAST_TESTS;

// lumora_fast_tests forbids itself network sockets before its first test (FastTestMain.cpp).
TEST (SocketGuard, EndsTheProgramAtTheFirstNetworkSocketAndNamesTheTest)
{
#if defined(__linux__)
    ASSERT_TRUE (platform::networkSocketsForbidden()) << "this program runs on the machine's own network";
#else
    if (! platform::networkSocketsForbidden())
        GTEST_SKIP() << "this system cannot forbid sockets: the program runs only inside the namespace runner";
#endif

    // Only the death tests' children open the sockets, and opening one sends nothing.
    EXPECT_DEATH (platform::UdpSocket::create(),
                  "a network socket \\(AF_INET\\) was refused in "
                  "SocketGuard\\.EndsTheProgramAtTheFirstNetworkSocketAndNamesTheTest: this program may not use the network");
    EXPECT_DEATH (platform::TcpSocket::create(), "AF_INET\\) was refused in SocketGuard\\.");
}
