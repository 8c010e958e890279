#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace platform
{
namespace
{
    using Clock = std::chrono::steady_clock;

    sockaddr_in makeAddress (Ipv4Address address, std::uint16_t port)
    {
        sockaddr_in result {};
        result.sin_family = AF_INET;
        result.sin_port = htons (port);
        result.sin_addr.s_addr = htonl (address);
        return result;
    }

    /** The local port a socket is bound to; 0 when it is closed or unbound. */
    std::uint16_t localPortOf (int handle)
    {
        sockaddr_in local {};
        socklen_t size = sizeof (local);

        if (handle < 0 || ::getsockname (handle, reinterpret_cast<sockaddr*> (&local), &size) != 0)
            return 0;

        return ntohs (local.sin_port);
    }

    int setIntOption (int handle, int level, int name, int value)
    {
        return ::setsockopt (handle, level, name, &value, sizeof (value));
    }

    bool setNonBlocking (int handle)
    {
        const auto flags = ::fcntl (handle, F_GETFL, 0);
        return flags >= 0 && ::fcntl (handle, F_SETFL, flags | O_NONBLOCK) == 0;
    }

    bool wantsToStop (const ShouldStop& shouldStop) { return shouldStop && shouldStop(); }

    enum class Readiness
    {
        ready,
        timedOut,
        stopped,
        failed
    };

    /** Waits in slices until the handle is ready for the given events, the deadline passes or a
        stop is asked for. */
    Readiness waitFor (int handle, short events, Clock::time_point deadline, const ShouldStop& shouldStop)
    {
        for (;;)
        {
            if (wantsToStop (shouldStop))
                return Readiness::stopped;

            const auto now = Clock::now();
            if (now >= deadline)
                return Readiness::timedOut;

            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - now) + std::chrono::milliseconds (1);
            const auto slice = std::min (left, std::chrono::milliseconds (waitSlice));

            pollfd entry { handle, events, 0 };
            const auto count = ::poll (&entry, 1, static_cast<int> (slice.count()));

            if (count < 0)
            {
                if (errno == EINTR)
                    continue;

                return Readiness::failed;
            }

            if (count > 0)
                return Readiness::ready; // errors and hang-ups show in the following call
        }
    }

    Clock::time_point deadlineAfter (std::chrono::milliseconds limit) { return Clock::now() + std::max (limit, std::chrono::milliseconds (0)); }
}

//==============================================================================
std::vector<InterfaceAddress> ipv4Interfaces()
{
    std::vector<InterfaceAddress> result;
    ifaddrs* list = nullptr;

    if (::getifaddrs (&list) != 0)
        return result;

    for (auto* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;

        InterfaceAddress item;
        item.name = entry->ifa_name != nullptr ? entry->ifa_name : "";

        sockaddr_in address {};
        std::copy_n (reinterpret_cast<const char*> (entry->ifa_addr), sizeof (address), reinterpret_cast<char*> (&address));
        item.address = ntohl (address.sin_addr.s_addr);

        if (entry->ifa_netmask != nullptr)
        {
            sockaddr_in mask {};
            std::copy_n (reinterpret_cast<const char*> (entry->ifa_netmask), sizeof (mask), reinterpret_cast<char*> (&mask));
            item.netmask = ntohl (mask.sin_addr.s_addr);
        }

        item.canBroadcast = (entry->ifa_flags & IFF_BROADCAST) != 0;
        item.isLoopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        item.isUp = (entry->ifa_flags & IFF_UP) != 0;
        result.push_back (std::move (item));
    }

    ::freeifaddrs (list);
    return result;
}

//==============================================================================
void SocketHandle::reset() noexcept
{
    if (value >= 0)
        ::close (value);

    value = -1;
}

//==============================================================================
TcpSocket TcpSocket::create() { return TcpSocket (::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP)); }

void TcpSocket::close() noexcept { handle.reset(); }

IoResult TcpSocket::connect (Ipv4Address address, std::uint16_t port, std::chrono::milliseconds limit, const ShouldStop& shouldStop)
{
    if (! isOpen() || ! setNonBlocking (handle))
        return IoResult::failed;

    const auto target = makeAddress (address, port);

    if (::connect (handle, reinterpret_cast<const sockaddr*> (&target), sizeof (target)) == 0)
        return IoResult::done;

    if (errno == ECONNREFUSED)
        return IoResult::refused;

    if (errno != EINPROGRESS)
        return IoResult::failed;

    switch (waitFor (handle, POLLOUT, deadlineAfter (limit), shouldStop))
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

    // A refused connection also polls as writable: its error tells.
    int error = 0;
    socklen_t size = sizeof (error);

    if (::getsockopt (handle, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return IoResult::failed;

    if (error == 0)
        return IoResult::done;

    return error == ECONNREFUSED ? IoResult::refused : IoResult::failed;
}

IoResult TcpSocket::sendAll (std::string_view data, std::chrono::milliseconds limit, const ShouldStop& shouldStop)
{
    if (! isOpen())
        return IoResult::failed;

    const auto deadline = deadlineAfter (limit);
    std::size_t sent = 0;

    while (sent < data.size())
    {
        const auto count = ::send (handle, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);

        if (count > 0)
        {
            sent += static_cast<std::size_t> (count);
            continue;
        }

        if (count < 0 && errno == EINTR)
            continue;

        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            switch (waitFor (handle, POLLOUT, deadline, shouldStop))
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

    for (;;)
    {
        switch (waitFor (handle, POLLIN, deadline, shouldStop))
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

        const auto count = ::recv (handle, buffer, capacity, MSG_DONTWAIT);

        if (count > 0)
            return { IoResult::done, static_cast<std::size_t> (count) };

        if (count == 0)
            return { IoResult::closed, 0 };

        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return { errno == ECONNREFUSED ? IoResult::refused : IoResult::failed, 0 };
    }
}

bool TcpSocket::setNoDelay() { return isOpen() && setIntOption (handle, IPPROTO_TCP, TCP_NODELAY, 1) == 0; }

std::optional<Ipv4Address> TcpSocket::peerAddress() const
{
    sockaddr_in peer {};
    socklen_t size = sizeof (peer);

    if (! isOpen() || ::getpeername (handle, reinterpret_cast<sockaddr*> (&peer), &size) != 0)
        return std::nullopt;

    return ntohl (peer.sin_addr.s_addr);
}

//==============================================================================
TcpListener TcpListener::listen (Ipv4Address address, std::uint16_t port, int backlog)
{
    TcpListener listener;
    listener.handle = SocketHandle (::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));

    if (! listener.isOpen())
        return listener;

    const auto local = makeAddress (address, port);

    if (setIntOption (listener.handle, SOL_SOCKET, SO_REUSEADDR, 1) != 0
        || ::bind (listener.handle, reinterpret_cast<const sockaddr*> (&local), sizeof (local)) != 0
        || ::listen (listener.handle, std::max (backlog, 0)) != 0 || ! setNonBlocking (listener.handle))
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
        if (waitFor (handle, POLLIN, deadline, shouldStop) != Readiness::ready)
            return {};

        const auto accepted = ::accept4 (handle, nullptr, nullptr, SOCK_CLOEXEC);

        if (accepted >= 0)
            return TcpSocket (accepted);

        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED)
            return {};
    }

    return {};
}

//==============================================================================
UdpSocket UdpSocket::create()
{
    UdpSocket result;
    result.handle = SocketHandle (::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    return result;
}

void UdpSocket::close() noexcept { handle.reset(); }

bool UdpSocket::setBroadcast (bool enabled) { return isOpen() && setIntOption (handle, SOL_SOCKET, SO_BROADCAST, enabled ? 1 : 0) == 0; }

bool UdpSocket::setReuseAddress (bool enabled) { return isOpen() && setIntOption (handle, SOL_SOCKET, SO_REUSEADDR, enabled ? 1 : 0) == 0; }

bool UdpSocket::bind (Ipv4Address address, std::uint16_t port)
{
    const auto local = makeAddress (address, port);
    return isOpen() && ::bind (handle, reinterpret_cast<const sockaddr*> (&local), sizeof (local)) == 0;
}

std::uint16_t UdpSocket::localPort() const { return localPortOf (handle); }

bool UdpSocket::sendTo (std::string_view data, Ipv4Address address, std::uint16_t port)
{
    if (! isOpen())
        return false;

    // Never waits, as on Windows, where every socket of ours is non-blocking: a datagram that
    // finds no room is dropped, like one lost on the way.
    const auto target = makeAddress (address, port);
    const auto count = ::sendto (handle, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*> (&target), sizeof (target));
    return count >= 0 && static_cast<std::size_t> (count) == data.size();
}

UdpSocket::Received UdpSocket::receiveFrom (char* buffer, std::size_t capacity, std::chrono::milliseconds limit, const ShouldStop& shouldStop)
{
    if (! isOpen() || buffer == nullptr || capacity == 0)
        return {};

    const auto deadline = deadlineAfter (limit);

    for (;;)
    {
        switch (waitFor (handle, POLLIN, deadline, shouldStop))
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
        socklen_t size = sizeof (sender);
        const auto count = ::recvfrom (handle, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*> (&sender), &size);

        if (count >= 0)
            return { IoResult::done, static_cast<std::size_t> (count), ntohl (sender.sin_addr.s_addr), ntohs (sender.sin_port) };

        // An ICMP error of an earlier send on this socket shows up here: it is no datagram.
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNREFUSED)
            return { IoResult::failed };
    }
}
}
