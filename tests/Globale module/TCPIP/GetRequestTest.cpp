/*
 * Checks that buildGetRequest writes a fixed HTTP/1.1 GET: the path, the host straight after
 * "Host:", a zero length and a close header.
 */
#include "Globale module/TCPIP/UnitReplies.h"
#include "support/ThreadedSuite.h"

#include <gtest/gtest.h>

using namespace UnitReplies;

LUMORA_THREADED_SUITE (GetRequest);

TEST (GetRequest, IsExactlyTheBytesTheUnitExpects)
{
    EXPECT_EQ (buildGetRequest ("/info", "192.168.0.10"),
               "GET /info HTTP/1.1\r\nHost:192.168.0.10\r\nContent-Length:0\r\nConnection: close\r\n\r\n");
    // An empty host still writes the Host line, with nothing after it.
    EXPECT_EQ (buildGetRequest ("/knob?1/63.5/2/25", ""),
               "GET /knob?1/63.5/2/25 HTTP/1.1\r\nHost:\r\nContent-Length:0\r\nConnection: close\r\n\r\n");
}
