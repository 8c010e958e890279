#pragma once

#include "Globale module/TCPIP/TCP & IP.h"

#include <chrono>

namespace lumora::test
{
/** HTTP client limits short enough for tests: connect, first reply and reachability test wait
    `each`, a reply read until close waits `wholeReply`; sending keeps its own limit. */
inline TCPIP::Limits shortLimits (std::chrono::milliseconds each, std::chrono::milliseconds wholeReply)
{
    TCPIP::Limits limits;
    limits.connect = each;
    limits.firstReply = each;
    limits.reachability = each;
    limits.wholeReply = wholeReply;
    return limits;
}
}
