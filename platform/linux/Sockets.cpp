/*
 * Lists IPv4 interfaces, and in socketCalls wraps non-blocking IPv4 TCP and UDP sockets so that
 * each call returns an Outcome instead of blocking. A caller opens a socket, then either starts a
 * connect or binds and listens, and then alternates waitOnce with the send, receive or accept
 * calls, treating wouldBlock as a sign to wait again. Interrupted calls and passing errors fold
 * into wouldBlock or idle, so only real failures reach the caller as failed. Addresses and ports
 * pass through makeAddress, addressOf and portOf in host order.
 */
#include "platform/Sockets.h"

#include "../common/SocketAddress.h"
#include "../common/SocketCalls.h"

#include <cerrno>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace platform
{
//==============================================================================
std::vector<InterfaceAddress> ipv4Interfaces()
{
    std::vector<InterfaceAddress> result;
    ifaddrs* list = nullptr;

    // If getifaddrs fails, the result is an empty list, not an error.
    if (::getifaddrs (&list) != 0)
        return result;

    for (auto* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // Entries with no address or of another family are skipped; an interface with several IPv4
        // addresses yields one item for each.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;

        InterfaceAddress item;
        item.name = entry->ifa_name != nullptr ? entry->ifa_name : "";

        sockaddr_in address {};
        // The address is copied bytewise into a sockaddr_in rather than read through a cast
        // pointer of another type.
        std::copy_n (reinterpret_cast<const char*> (entry->ifa_addr), sizeof (address), reinterpret_cast<char*> (&address));
        item.address = ntohl (address.sin_addr.s_addr);

        // Without a netmask the item keeps the netmask that InterfaceAddress starts with.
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
namespace socketCalls
{
    namespace
    {
        // EAGAIN and EWOULDBLOCK may or may not be equal, so both count.
        bool isWouldBlock (int error) { return error == EAGAIN || error == EWOULDBLOCK; }
    }

    NativeSocket open (Kind kind)
    {
        // SOCK_NONBLOCK: only poll waits. SOCK_CLOEXEC: a child process inherits none.
        if (kind == Kind::tcp)
            return ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);

        return ::socket (AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    }

    void close (NativeSocket socket) noexcept { ::close (socket); }

    Slice waitOnce (NativeSocket socket, Direction direction, std::chrono::microseconds slice)
    {
        // poll, not select: select breaks on descriptors above 1024.
        const auto events = direction == Direction::reading ? POLLIN : POLLOUT;
        pollfd entry { socket, static_cast<short> (events), 0 };
        // The slice is cut to whole milliseconds: 1500 µs waits 1 ms, and anything under 1000 µs
        // gives 0, a check that does not wait at all.
        const auto count = ::poll (&entry, 1, static_cast<int> (std::chrono::duration_cast<std::chrono::milliseconds> (slice).count()));

        // A signal during the wait counts as an idle slice, so the caller simply waits again.
        if (count < 0)
            return errno == EINTR ? Slice::idle : Slice::failed;

        // Ready only means poll reported the descriptor; the call that follows tells whether it
        // was data, room or an error.
        return count > 0 ? Slice::ready : Slice::idle;
    }

    Outcome startConnect (NativeSocket socket, Ipv4Address address, std::uint16_t port)
    {
        const auto target = makeAddress (address, port);

        // A non-blocking connect usually ends in EINPROGRESS; finishing it takes waitOnce for
        // writing and then connectOutcome.
        if (::connect (socket, reinterpret_cast<const sockaddr*> (&target), sizeof (target)) == 0)
            return Outcome::done;

        if (errno == ECONNREFUSED)
            return Outcome::refused;

        return errno == EINPROGRESS ? Outcome::wouldBlock : Outcome::failed;
    }

    Outcome connectOutcome (NativeSocket socket)
    {
        // A refused connection also polls as writable: its error tells.
        int error = 0;
        socklen_t size = sizeof (error);

        if (::getsockopt (socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            return Outcome::failed;

        if (error == 0)
            return Outcome::done;

        return error == ECONNREFUSED ? Outcome::refused : Outcome::failed;
    }

    Transfer sendSome (NativeSocket socket, const char* data, std::size_t size)
    {
        // MSG_NOSIGNAL: a closed peer gives an error, not SIGPIPE. MSG_DONTWAIT: never waits here.
        ssize_t count = 0;
        // Only EINTR is retried; a send that would block is reported, not waited for.
        do
            count = ::send (socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        while (count < 0 && errno == EINTR);

        if (count > 0)
            return { Outcome::done, static_cast<std::size_t> (count) };

        // A count of zero is failed, so sending an empty buffer reports failed.
        return { count < 0 && isWouldBlock (errno) ? Outcome::wouldBlock : Outcome::failed };
    }

    Transfer receiveSome (NativeSocket socket, char* buffer, std::size_t capacity)
    {
        // Unlike sendSome, an interrupted receive is not retried here but reported as wouldBlock.
        const auto count = ::recv (socket, buffer, capacity, MSG_DONTWAIT);

        if (count > 0)
            return { Outcome::done, static_cast<std::size_t> (count) };

        // Zero bytes from a stream means the peer closed its side in order.
        if (count == 0)
            return { Outcome::closed };

        if (errno == EINTR || isWouldBlock (errno))
            return { Outcome::wouldBlock };

        return { errno == ECONNREFUSED ? Outcome::refused : Outcome::failed };
    }

    Datagram receiveDatagram (NativeSocket socket, char* buffer, std::size_t capacity)
    {
        sockaddr_in sender {};
        socklen_t size = sizeof (sender);
        const auto count = ::recvfrom (socket, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*> (&sender), &size);

        // A count of zero is still a datagram, an empty one, so it is done with size 0.
        if (count >= 0)
            return { Outcome::done, static_cast<std::size_t> (count), addressOf (sender), portOf (sender) };

        // An ICMP error of an earlier send on this socket shows up here: it is no datagram.
        if (errno == EINTR || isWouldBlock (errno) || errno == ECONNREFUSED)
            return { Outcome::wouldBlock };

        return { Outcome::failed };
    }

    bool sendDatagram (NativeSocket socket, std::string_view data, Ipv4Address address, std::uint16_t port)
    {
        // MSG_NOSIGNAL and MSG_DONTWAIT as for a stream: no signal, and no wait for room.
        const auto target = makeAddress (address, port);
        const auto count = ::sendto (socket, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*> (&target), sizeof (target));
        // A datagram goes out whole or not at all; a short count is still treated as a failure.
        return count >= 0 && static_cast<std::size_t> (count) == data.size();
    }

    Accepted acceptOne (NativeSocket listener)
    {
        // The accepted socket gets the same non-blocking and close-on-exec flags as one from open;
        // its peer's address is read separately through peerAddress.
        const auto accepted = ::accept4 (listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);

        if (accepted >= 0)
            return { Outcome::done, accepted };

        // A connection its client gave up before we took it: take the next one.
        if (errno == EINTR || isWouldBlock (errno) || errno == ECONNABORTED)
            return { Outcome::wouldBlock };

        return { Outcome::failed };
    }

    bool bind (NativeSocket socket, Ipv4Address address, std::uint16_t port)
    {
        const auto local = makeAddress (address, port);
        return ::bind (socket, reinterpret_cast<const sockaddr*> (&local), sizeof (local)) == 0;
    }

    bool listen (NativeSocket socket, int backlog) { return ::listen (socket, backlog) == 0; }

    bool setOption (NativeSocket socket, Option option, bool enabled)
    {
        const int value = enabled ? 1 : 0;

        if (option == Option::noDelay)
            return ::setsockopt (socket, IPPROTO_TCP, TCP_NODELAY, &value, sizeof (value)) == 0;

        // Linux lets no other socket bind a port taken without address reuse, not even on one of
        // its more specific addresses: exclusive already.
        if (option == Option::exclusiveAddress)
            return true;

        // Every option but noDelay, exclusiveAddress and broadcast maps to SO_REUSEADDR.
        const int name = option == Option::broadcast ? SO_BROADCAST : SO_REUSEADDR;
        return ::setsockopt (socket, SOL_SOCKET, name, &value, sizeof (value)) == 0;
    }

    std::uint16_t localPort (NativeSocket socket)
    {
        sockaddr_in local {};
        socklen_t size = sizeof (local);
        // Gives 0 when the name cannot be read; after binding port 0, it reports the port the
        // system chose.
        return ::getsockname (socket, reinterpret_cast<sockaddr*> (&local), &size) == 0 ? portOf (local) : 0;
    }

    std::optional<Ipv4Address> peerAddress (NativeSocket socket)
    {
        sockaddr_in peer {};
        socklen_t size = sizeof (peer);

        // A socket with no connected peer fails here and gives nullopt.
        if (::getpeername (socket, reinterpret_cast<sockaddr*> (&peer), &size) != 0)
            return std::nullopt;

        return addressOf (peer);
    }
}
}
