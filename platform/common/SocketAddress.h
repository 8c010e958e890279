#pragma once

#include "platform/Sockets.h"

// The IPv4 socket address is the same structure on every system of ours; only its header differs.
#if defined(_WIN32)
    #include <winsock2.h>
#else
    #include <arpa/inet.h>
    #include <netinet/in.h>
#endif

namespace platform::socketCalls
{
inline sockaddr_in makeAddress (Ipv4Address address, std::uint16_t port)
{
    sockaddr_in result {};
    result.sin_family = AF_INET;
    result.sin_port = htons (port);
    result.sin_addr.s_addr = htonl (address);
    return result;
}

inline Ipv4Address addressOf (const sockaddr_in& address) { return ntohl (address.sin_addr.s_addr); }

inline std::uint16_t portOf (const sockaddr_in& address) { return ntohs (address.sin_port); }
}
