#include "platform/Sockets.h"

// Winsock first: the other system headers need its declarations.
#include <winsock2.h>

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
    using Clock = std::chrono::steady_clock;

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

    sockaddr_in makeAddress (Ipv4Address address, std::uint16_t port)
    {
        sockaddr_in result {};
        result.sin_family = AF_INET;
        result.sin_port = htons (port);
        result.sin_addr.s_addr = htonl (address);
        return result;
    }

    std::uint16_t localPortOf (NativeSocket handle)
    {
        sockaddr_in local {};
        int size = sizeof (local);

        if (handle == invalidSocket || ::getsockname (native (handle), reinterpret_cast<sockaddr*> (&local), &size) != 0)
            return 0;

        return ntohs (local.sin_port);
    }

    int setIntOption (NativeSocket handle, int level, int name, int value)
    {
        return ::setsockopt (native (handle), level, name, reinterpret_cast<const char*> (&value), sizeof (value));
    }

    /** Every socket of ours is non-blocking: all waits happen in select with a slice limit. */
    bool setNonBlocking (NativeSocket handle)
    {
        u_long enabled = 1;
        return ::ioctlsocket (native (handle), static_cast<long> (FIONBIO), &enabled) == 0;
    }

    /** A new non-blocking socket of the given kind, or invalidSocket. */
    NativeSocket openSocket (int type, int protocol)
    {
        if (! winsockStarted())
            return invalidSocket;

        const auto handle = static_cast<NativeSocket> (::WSASocketW (AF_INET, type, protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));

        if (handle != invalidSocket && ! setNonBlocking (handle))
        {
            ::closesocket (native (handle));
            return invalidSocket;
        }

        return handle;
    }

    bool wantsToStop (const ShouldStop& shouldStop) { return shouldStop && shouldStop(); }

    enum class Readiness
    {
        ready,
        timedOut,
        stopped,
        failed
    };

    enum class WaitFor
    {
        reading,
        writing // a connect that ended, either way, shows in the write or the exception set
    };

    /** Waits in slices until the socket is ready, the deadline passes or a stop is asked for. */
    Readiness waitFor (NativeSocket handle, WaitFor what, Clock::time_point deadline, const ShouldStop& shouldStop)
    {
        for (;;)
        {
            if (wantsToStop (shouldStop))
                return Readiness::stopped;

            const auto now = Clock::now();
            if (now >= deadline)
                return Readiness::timedOut;

            const auto left = std::chrono::duration_cast<std::chrono::microseconds> (deadline - now) + std::chrono::milliseconds (1);
            const auto slice = std::min<std::chrono::microseconds> (left, waitSlice);

            fd_set readSet, writeSet, exceptSet;
            FD_ZERO (&readSet);
            FD_ZERO (&writeSet);
            FD_ZERO (&exceptSet);

            if (what == WaitFor::reading)
                FD_SET (native (handle), &readSet);
            else
            {
                FD_SET (native (handle), &writeSet);
                FD_SET (native (handle), &exceptSet);
            }

            timeval timeout {};
            timeout.tv_sec = static_cast<long> (slice.count() / 1000000);
            timeout.tv_usec = static_cast<long> (slice.count() % 1000000);

            // The first argument is ignored by Winsock.
            const auto count = ::select (0, &readSet, &writeSet, &exceptSet, &timeout);

            if (count == SOCKET_ERROR)
                return ::WSAGetLastError() == WSAEINTR ? Readiness::timedOut : Readiness::failed;

            if (count > 0)
                return Readiness::ready; // errors show in the following call
        }
    }

    Clock::time_point deadlineAfter (std::chrono::milliseconds limit) { return Clock::now() + std::max (limit, std::chrono::milliseconds (0)); }

    bool wouldBlock (int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS || error == WSAEINTR; }

    //==============================================================================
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
void SocketHandle::reset() noexcept
{
    if (value != invalidSocket)
        ::closesocket (native (value));

    value = invalidSocket;
}

//==============================================================================
TcpSocket TcpSocket::create() { return TcpSocket (openSocket (SOCK_STREAM, IPPROTO_TCP)); }

void TcpSocket::close() noexcept { handle.reset(); }

IoResult TcpSocket::connect (Ipv4Address address, std::uint16_t port, std::chrono::milliseconds limit, const ShouldStop& shouldStop)
{
    if (! isOpen())
        return IoResult::failed;

    const auto target = makeAddress (address, port);

    if (::connect (native (handle), reinterpret_cast<const sockaddr*> (&target), sizeof (target)) == 0)
        return IoResult::done;

    const auto error = ::WSAGetLastError();
    if (error == WSAECONNREFUSED)
        return IoResult::refused;

    if (! wouldBlock (error))
        return IoResult::failed;

    switch (waitFor (handle, WaitFor::writing, deadlineAfter (limit), shouldStop))
    {
        case Readiness::ready:
            break;
        case Readiness::timedOut:
            return IoResult::timedOut;
        case Readiness::stopped:
            return IoResult::stopped;
        case Readiness::failed:
            return IoResult::failed;
    }

    // A failed connect lands in the exception set; its error tells why.
    int socketError = 0;
    int size = sizeof (socketError);

    if (::getsockopt (native (handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*> (&socketError), &size) != 0)
        return IoResult::failed;

    if (socketError == 0)
        return IoResult::done;

    return socketError == WSAECONNREFUSED ? IoResult::refused : IoResult::failed;
}

IoResult TcpSocket::sendAll (std::string_view data, std::chrono::milliseconds limit, const ShouldStop& shouldStop)
{
    if (! isOpen())
        return IoResult::failed;

    const auto deadline = deadlineAfter (limit);
    std::size_t sent = 0;

    while (sent < data.size())
    {
        const auto chunk = static_cast<int> (std::min<std::size_t> (data.size() - sent, 1 << 30));
        const auto count = ::send (native (handle), data.data() + sent, chunk, 0);

        if (count > 0)
        {
            sent += static_cast<std::size_t> (count);
            continue;
        }

        if (count == SOCKET_ERROR && wouldBlock (::WSAGetLastError()))
        {
            switch (waitFor (handle, WaitFor::writing, deadline, shouldStop))
            {
                case Readiness::ready:
                    continue;
                case Readiness::timedOut:
                    return IoResult::timedOut;
                case Readiness::stopped:
                    return IoResult::stopped;
                case Readiness::failed:
                    return IoResult::failed;
            }
        }

        return IoResult::failed;
    }

    return IoResult::done;
}

TcpSocket::Received TcpSocket::receive (char* buffer, std::size_t capacity, Clock::time_point deadline, const ShouldStop& shouldStop)
{
    if (! isOpen() || buffer == nullptr || capacity == 0)
        return {};

    const auto size = static_cast<int> (std::min<std::size_t> (capacity, 1 << 30));

    for (;;)
    {
        switch (waitFor (handle, WaitFor::reading, deadline, shouldStop))
        {
            case Readiness::ready:
                break;
            case Readiness::timedOut:
                return { IoResult::timedOut, 0 };
            case Readiness::stopped:
                return { IoResult::stopped, 0 };
            case Readiness::failed:
                return { IoResult::failed, 0 };
        }

        const auto count = ::recv (native (handle), buffer, size, 0);

        if (count > 0)
            return { IoResult::done, static_cast<std::size_t> (count) };

        if (count == 0)
            return { IoResult::closed, 0 };

        const auto error = ::WSAGetLastError();
        if (! wouldBlock (error))
            return { error == WSAECONNREFUSED ? IoResult::refused : IoResult::failed, 0 };
    }
}

bool TcpSocket::setNoDelay() { return isOpen() && setIntOption (handle, IPPROTO_TCP, TCP_NODELAY, 1) == 0; }

std::optional<Ipv4Address> TcpSocket::peerAddress() const
{
    sockaddr_in peer {};
    int size = sizeof (peer);

    if (! isOpen() || ::getpeername (native (handle), reinterpret_cast<sockaddr*> (&peer), &size) != 0)
        return std::nullopt;

    return ntohl (peer.sin_addr.s_addr);
}

//==============================================================================
TcpListener TcpListener::listen (Ipv4Address address, std::uint16_t port, int backlog)
{
    TcpListener listener;
    listener.handle = SocketHandle (openSocket (SOCK_STREAM, IPPROTO_TCP));

    if (! listener.isOpen())
        return listener;

    const auto local = makeAddress (address, port);

    // Only the simulated unit listens. On Windows this option also lets another socket share the
    // port; the unit's tests bind fixed ports again and again, so it is worth that.
    if (setIntOption (listener.handle, SOL_SOCKET, SO_REUSEADDR, 1) != 0
        || ::bind (native (listener.handle), reinterpret_cast<const sockaddr*> (&local), sizeof (local)) != 0
        || ::listen (native (listener.handle), std::max (backlog, 0)) != 0)
        listener.close();

    return listener;
}

void TcpListener::close() noexcept { handle.reset(); }

std::uint16_t TcpListener::localPort() const { return localPortOf (handle); }

TcpSocket TcpListener::accept (std::chrono::milliseconds limit, const ShouldStop& shouldStop)
{
    const auto deadline = deadlineAfter (limit);

    while (isOpen())
    {
        if (waitFor (handle, WaitFor::reading, deadline, shouldStop) != Readiness::ready)
            return {};

        const auto accepted = static_cast<NativeSocket> (::accept (native (handle), nullptr, nullptr));

        if (accepted != invalidSocket)
        {
            TcpSocket socket (accepted);
            if (! setNonBlocking (accepted))
                return {};

            return socket;
        }

        const auto error = ::WSAGetLastError();
        if (! wouldBlock (error) && error != WSAECONNRESET)
            return {};
    }

    return {};
}

//==============================================================================
UdpSocket UdpSocket::create()
{
    UdpSocket result;
    result.handle = SocketHandle (openSocket (SOCK_DGRAM, IPPROTO_UDP));

    if (result.isOpen())
    {
        // Without this, an ICMP "port unreachable" for an earlier datagram ends a later receive.
        BOOL reportReset = FALSE;
        DWORD returned = 0;
        ::WSAIoctl (native (result.handle), SIO_UDP_CONNRESET, &reportReset, sizeof (reportReset), nullptr, 0, &returned, nullptr, nullptr);
    }

    return result;
}

void UdpSocket::close() noexcept { handle.reset(); }

bool UdpSocket::setBroadcast (bool enabled) { return isOpen() && setIntOption (handle, SOL_SOCKET, SO_BROADCAST, enabled ? 1 : 0) == 0; }

bool UdpSocket::setReuseAddress (bool enabled) { return isOpen() && setIntOption (handle, SOL_SOCKET, SO_REUSEADDR, enabled ? 1 : 0) == 0; }

bool UdpSocket::bind (Ipv4Address address, std::uint16_t port)
{
    const auto local = makeAddress (address, port);
    return isOpen() && ::bind (native (handle), reinterpret_cast<const sockaddr*> (&local), sizeof (local)) == 0;
}

std::uint16_t UdpSocket::localPort() const { return localPortOf (handle); }

bool UdpSocket::sendTo (std::string_view data, Ipv4Address address, std::uint16_t port)
{
    if (! isOpen() || data.size() > 65535)
        return false;

    const auto target = makeAddress (address, port);
    const auto count = ::sendto (native (handle), data.data(), static_cast<int> (data.size()), 0, reinterpret_cast<const sockaddr*> (&target), sizeof (target));
    return count != SOCKET_ERROR && static_cast<std::size_t> (count) == data.size();
}

UdpSocket::Received UdpSocket::receiveFrom (char* buffer, std::size_t capacity, std::chrono::milliseconds limit, const ShouldStop& shouldStop)
{
    if (! isOpen() || buffer == nullptr || capacity == 0)
        return {};

    const auto deadline = deadlineAfter (limit);
    const auto size = static_cast<int> (std::min<std::size_t> (capacity, 65536));

    for (;;)
    {
        switch (waitFor (handle, WaitFor::reading, deadline, shouldStop))
        {
            case Readiness::ready:
                break;
            case Readiness::timedOut:
                return { IoResult::timedOut };
            case Readiness::stopped:
                return { IoResult::stopped };
            case Readiness::failed:
                return { IoResult::failed };
        }

        sockaddr_in sender {};
        int senderSize = sizeof (sender);
        const auto count = ::recvfrom (native (handle), buffer, size, 0, reinterpret_cast<sockaddr*> (&sender), &senderSize);

        if (count != SOCKET_ERROR)
            return { IoResult::done, static_cast<std::size_t> (count), ntohl (sender.sin_addr.s_addr), ntohs (sender.sin_port) };

        // Winsock fills the buffer and reports a longer datagram as an error: it is cut, as on
        // every other system, and the rest is dropped.
        const auto error = ::WSAGetLastError();
        if (error == WSAEMSGSIZE)
            return { IoResult::done, static_cast<std::size_t> (size), ntohl (sender.sin_addr.s_addr), ntohs (sender.sin_port) };

        // A "port unreachable" of an earlier send on this socket is no datagram.
        if (! wouldBlock (error) && error != WSAECONNRESET)
            return { IoResult::failed };
    }
}
}
