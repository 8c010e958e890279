#pragma once

#include "UnitSimulator.h"

#include "Wait.h"

#include "platform/Sockets.h"

namespace lumora::test
{
/** A UDP port on loopback that is free right now. */
inline std::uint16_t freeUdpPort()
{
    auto probe = platform::UdpSocket::create();
    probe.bind (0x7f000001, 0);
    return probe.localPort();
}

/** A simulated unit on a loopback address with its web server on a free port, no discovery and
    its state sent to a free port. */
inline sim::UnitConfig loopbackUnitConfig (const std::string& address = "127.0.0.1")
{
    sim::UnitConfig config;
    config.address = address;
    config.httpPort = 0;
    config.discoveryPort = 0;
    config.statePort = freeUdpPort();
    return config;
}
}
