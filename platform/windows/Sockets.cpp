#include "platform/Sockets.h"

// Winsock first (SocketAddress.h holds it): the other system headers need its declarations.
#include "../common/SocketAddress.h"
#include "../common/SocketCalls.h"

#include <iphlpapi.h>
#include <mstcpip.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#ifndef SIO_UDP_CONNRESET
    #define SIO_UDP_CONNRESET _WSAIOW (IOC_VENDOR, 12)
#endif

namespace platform
{
namespace
{
    /** Windows sockets are started once per process, on the first socket, and never shut down:
        other code of the host may use them as well. */
    bool winsockStarted()
    {
        static const bool started = []
        {
            WSADATA data {};
            return ::WSAStartup (MAKEWORD (2, 2), &data) == 0;
        }();
        return started;
    }

    SOCKET native (NativeSocket handle) { return static_cast<SOCKET> (handle); }

    /** Every socket of ours is non-blocking: all waits happen in select with a slice limit. */
    bool setNonBlocking (NativeSocket handle)
    {
        u_long enabled = 1;
        return ::ioctlsocket (native (handle), static_cast<long> (FIONBIO), &enabled) == 0;
    }

    bool wouldBlock (int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS || error == WSAEINTR; }

    /** Winsock counts sizes in an int. */
    int clampedSize (std::size_t size, std::size_t most) { return static_cast<int> (std::min (size, most)); }

    /** Calls one of the IP Helper table functions the way they are meant to be called: ask, and
        while the buffer is too small, allocate the size the call names and ask again, at most
        five allocations. Nothing when the table cannot be read. */
    template <typename Fill>
    std::unique_ptr<char[]> readTable (Fill&& fill, ULONG tooSmall)
    {
        std::unique_ptr<char[]> buffer;
        ULONG size = 0;

        for (int allocations = 0;;)
        {
            const auto status = fill (buffer.get(), &size);

            if (status == NO_ERROR)
                return buffer;

            if (status != tooSmall || ++allocations > 5 || size == 0)
                return nullptr;

            buffer = std::make_unique<char[]> (size);
        }
    }

    /** Dotted text of an adapter's address list as a number: up to four decimal parts, each in the
        next lower byte from the top. */
    Ipv4Address adapterAddressValue (const char* text)
    {
        Ipv4Address value = 0;
        int shift = 24;

        for (const char* part = text; part != nullptr && *part != '\0' && shift >= 0; shift -= 8)
        {
            value |= (static_cast<Ipv4Address> (std::strtoul (part, nullptr, 10)) & 0xff) << shift;
            part = std::strchr (part, '.');
            if (part != nullptr)
                ++part;
        }

        return value;
    }

    /** The adapter that owns an address: the first one that lists it. */
    const IP_ADAPTER_INFO* owningAdapter (const IP_ADAPTER_INFO* adapters, Ipv4Address address)
    {
        for (auto* adapter = adapters; adapter != nullptr; adapter = adapter->Next)
            for (auto* entry = &adapter->IpAddressList; entry != nullptr; entry = entry->Next)
                if (adapterAddressValue (entry->IpAddress.String) == address)
                    return adapter;

        return nullptr;
    }
}

//==============================================================================
std::vector<InterfaceAddress> ipv4Interfaces()
{
    std::vector<InterfaceAddress> result;

    const auto addressTable = readTable ([] (char* buffer, ULONG* size)
                                         { return ::GetIpAddrTable (reinterpret_cast<MIB_IPADDRTABLE*> (buffer), size, FALSE); },
                                         ERROR_INSUFFICIENT_BUFFER);
    if (addressTable == nullptr)
        return result;

    // Without an adapter list every row is without an adapter, and only loopback stays listed.
    const auto adapterList = readTable ([] (char* buffer, ULONG* size)
                                        { return ::GetAdaptersInfo (reinterpret_cast<IP_ADAPTER_INFO*> (buffer), size); },
                                        ERROR_BUFFER_OVERFLOW);
    const auto* adapters = reinterpret_cast<const IP_ADAPTER_INFO*> (adapterList.get());
    const auto* table = reinterpret_cast<const MIB_IPADDRTABLE*> (addressTable.get());

    for (DWORD i = 0; i < table->dwNumEntries; ++i)
    {
        const auto& row = table->table[i];

        InterfaceAddress item;
        item.address = ntohl (row.dwAddr);
        item.netmask = ntohl (row.dwMask);
        item.canBroadcast = row.dwBCastAddr != 0;
        item.isUp = (row.wType & MIB_IPADDR_DISCONNECTED) == 0;

        // An address that belongs to no network adapter (loopback, for one) is never broadcast on.
        if (const auto* adapter = owningAdapter (adapters, item.address))
            item.name = adapter->AdapterName;
        else if ((item.address >> 24) == 127)
        {
            item.name = "loopback";
            item.isLoopback = true;
        }
        else
            continue;

        result.push_back (std::move (item));
    }

    return result;
}

//==============================================================================
namespace socketCalls
{
    NativeSocket open (Kind kind)
    {
        if (! winsockStarted())
            return invalidSocket;

        const auto type = kind == Kind::tcp ? SOCK_STREAM : SOCK_DGRAM;
        const auto protocol = kind == Kind::tcp ? IPPROTO_TCP : IPPROTO_UDP;
        const auto handle = static_cast<NativeSocket> (::WSASocketW (AF_INET, type, protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));

        if (handle == invalidSocket)
            return invalidSocket;

        if (! setNonBlocking (handle))
        {
            ::closesocket (native (handle));
            return invalidSocket;
        }

        if (kind == Kind::udp)
        {
            // Without this, an ICMP "port unreachable" for an earlier datagram ends a later receive.
            BOOL reportReset = FALSE;
            DWORD returned = 0;
            ::WSAIoctl (native (handle), SIO_UDP_CONNRESET, &reportReset, sizeof (reportReset), nullptr, 0, &returned, nullptr, nullptr);
        }

        return handle;
    }

    void close (NativeSocket socket) noexcept { ::closesocket (native (socket)); }

    Slice waitOnce (NativeSocket socket, Direction direction, std::chrono::microseconds slice)
    {
        fd_set readSet, writeSet, exceptSet;
        FD_ZERO (&readSet);
        FD_ZERO (&writeSet);
        FD_ZERO (&exceptSet);

        if (direction == Direction::reading)
            FD_SET (native (socket), &readSet);
        else
        {
            // A failed connect lands in the exception set, not the write set.
            FD_SET (native (socket), &writeSet);
            FD_SET (native (socket), &exceptSet);
        }

        timeval timeout {};
        timeout.tv_sec = static_cast<long> (slice.count() / 1000000);
        timeout.tv_usec = static_cast<long> (slice.count() % 1000000);

        // The first argument is ignored by Winsock.
        const auto count = ::select (0, &readSet, &writeSet, &exceptSet, &timeout);

        if (count == SOCKET_ERROR)
            return ::WSAGetLastError() == WSAEINTR ? Slice::cancelled : Slice::failed;

        return count > 0 ? Slice::ready : Slice::idle;
    }

    Outcome startConnect (NativeSocket socket, Ipv4Address address, std::uint16_t port)
    {
        const auto target = makeAddress (address, port);

        if (::connect (native (socket), reinterpret_cast<const sockaddr*> (&target), sizeof (target)) == 0)
            return Outcome::done;

        const auto error = ::WSAGetLastError();
        if (error == WSAECONNREFUSED)
            return Outcome::refused;

        return wouldBlock (error) ? Outcome::wouldBlock : Outcome::failed;
    }

    Outcome connectOutcome (NativeSocket socket)
    {
        // A failed connect lands in the exception set; its error tells why.
        int error = 0;
        int size = sizeof (error);

        if (::getsockopt (native (socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*> (&error), &size) != 0)
            return Outcome::failed;

        if (error == 0)
            return Outcome::done;

        return error == WSAECONNREFUSED ? Outcome::refused : Outcome::failed;
    }

    Transfer sendSome (NativeSocket socket, const char* data, std::size_t size)
    {
        // Winsock raises no signal for a closed peer.
        const auto count = ::send (native (socket), data, clampedSize (size, 1 << 30), 0);

        if (count > 0)
            return { Outcome::done, static_cast<std::size_t> (count) };

        return { count == SOCKET_ERROR && wouldBlock (::WSAGetLastError()) ? Outcome::wouldBlock : Outcome::failed };
    }

    Transfer receiveSome (NativeSocket socket, char* buffer, std::size_t capacity)
    {
        const auto count = ::recv (native (socket), buffer, clampedSize (capacity, 1 << 30), 0);

        if (count > 0)
            return { Outcome::done, static_cast<std::size_t> (count) };

        if (count == 0)
            return { Outcome::closed };

        const auto error = ::WSAGetLastError();
        if (wouldBlock (error))
            return { Outcome::wouldBlock };

        return { error == WSAECONNREFUSED ? Outcome::refused : Outcome::failed };
    }

    Datagram receiveDatagram (NativeSocket socket, char* buffer, std::size_t capacity)
    {
        const auto size = clampedSize (capacity, 65536);
        sockaddr_in sender {};
        int senderSize = sizeof (sender);
        const auto count = ::recvfrom (native (socket), buffer, size, 0, reinterpret_cast<sockaddr*> (&sender), &senderSize);

        if (count != SOCKET_ERROR)
            return { Outcome::done, static_cast<std::size_t> (count), addressOf (sender), portOf (sender) };

        // Winsock fills the buffer and reports a longer datagram as an error: it is cut, as on
        // every other system, and the rest is dropped.
        const auto error = ::WSAGetLastError();
        if (error == WSAEMSGSIZE)
            return { Outcome::done, static_cast<std::size_t> (size), addressOf (sender), portOf (sender) };

        // A "port unreachable" of an earlier send on this socket is no datagram.
        if (wouldBlock (error) || error == WSAECONNRESET)
            return { Outcome::wouldBlock };

        return { Outcome::failed };
    }

    bool sendDatagram (NativeSocket socket, std::string_view data, Ipv4Address address, std::uint16_t port)
    {
        if (data.size() > 65535)
            return false;

        const auto target = makeAddress (address, port);
        const auto count = ::sendto (native (socket), data.data(), static_cast<int> (data.size()), 0, reinterpret_cast<const sockaddr*> (&target), sizeof (target));
        return count != SOCKET_ERROR && static_cast<std::size_t> (count) == data.size();
    }

    Accepted acceptOne (NativeSocket listener)
    {
        const auto accepted = static_cast<NativeSocket> (::accept (native (listener), nullptr, nullptr));

        if (accepted != invalidSocket)
        {
            // An accepted socket takes the listener's mode: make it non-blocking too.
            if (! setNonBlocking (accepted))
            {
                ::closesocket (native (accepted));
                return { Outcome::failed };
            }

            return { Outcome::done, accepted };
        }

        // A connection its client reset before we took it: take the next one.
        const auto error = ::WSAGetLastError();
        if (wouldBlock (error) || error == WSAECONNRESET)
            return { Outcome::wouldBlock };

        return { Outcome::failed };
    }

    bool bind (NativeSocket socket, Ipv4Address address, std::uint16_t port)
    {
        const auto local = makeAddress (address, port);
        return ::bind (native (socket), reinterpret_cast<const sockaddr*> (&local), sizeof (local)) == 0;
    }

    bool listen (NativeSocket socket, int backlog) { return ::listen (native (socket), backlog) == 0; }

    bool setOption (NativeSocket socket, Option option, bool enabled)
    {
        const int value = enabled ? 1 : 0;

        if (option == Option::noDelay)
            return ::setsockopt (native (socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*> (&value), sizeof (value)) == 0;

        // Without it, a process of the same user may bind 127.0.0.1 or an interface's own address
        // on a port bound to 0.0.0.0, and receive what is sent to that address from then on.
        if (option == Option::exclusiveAddress)
            return ::setsockopt (native (socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*> (&value), sizeof (value)) == 0;

        const int name = option == Option::broadcast ? SO_BROADCAST : SO_REUSEADDR;
        return ::setsockopt (native (socket), SOL_SOCKET, name, reinterpret_cast<const char*> (&value), sizeof (value)) == 0;
    }

    std::uint16_t localPort (NativeSocket socket)
    {
        sockaddr_in local {};
        int size = sizeof (local);
        return ::getsockname (native (socket), reinterpret_cast<sockaddr*> (&local), &size) == 0 ? portOf (local) : 0;
    }

    std::optional<Ipv4Address> peerAddress (NativeSocket socket)
    {
        sockaddr_in peer {};
        int size = sizeof (peer);

        if (::getpeername (native (socket), reinterpret_cast<sockaddr*> (&peer), &size) != 0)
            return std::nullopt;

        return addressOf (peer);
    }
}
}
