/*
 * Turns the non-blocking calls of socketCalls into waits with a deadline for TcpSocket,
 * TcpListener and UdpSocket. Each operation tries its call. On wouldBlock it runs waitFor, which
 * waits in slices of at most waitSlice and asks the stop predicate between them, then it calls
 * again. Each public call fixes one deadline up front, so its retries share a single limit.
 * resultOf maps the final outcome to an IoResult, and SocketHandle::reset closes each socket once.
 */
#include "platform/Sockets.h"

#include "SocketCalls.h"

#include <algorithm>

namespace platform
{
namespace
{
    using Clock = std::chrono::steady_clock;
    using socketCalls::Direction;
    using socketCalls::Outcome;

    // An empty ShouldStop means never stop; the bool test keeps the empty std::function from being
    // called.
    bool wantsToStop (const ShouldStop& shouldStop) { return shouldStop && shouldStop(); }

    /** Waits in slices until the socket is ready in the direction (done), the deadline passes or a
        stop is asked for. */
    IoResult waitFor (NativeSocket socket, Direction direction, Clock::time_point deadline, const ShouldStop& shouldStop)
    {
        for (;;)
        {
            // The stop is checked before the deadline, so a stop asked for once the time is up
            // still gives stopped.
            if (wantsToStop (shouldStop))
                return IoResult::stopped;

            const auto now = Clock::now();
            if (now >= deadline)
                return IoResult::timedOut;

            // The extra millisecond makes the last slice outlast the deadline. With 0.4 ms left
            // the wait is 1.4 ms, and the next pass ends in timedOut instead of another tiny wait.
            const auto left = std::chrono::duration_cast<std::chrono::microseconds> (deadline - now) + std::chrono::milliseconds (1);

            // The smaller of the time left and waitSlice. With 120 ms left the slices are 50, 50
            // and then about 21 ms.
            switch (socketCalls::waitOnce (socket, direction, std::min<std::chrono::microseconds> (left, waitSlice)))
            {
                case socketCalls::Slice::ready:
                    return IoResult::done;
                case socketCalls::Slice::idle:
                    // Loops back to check the stop and the deadline again; a wait a signal cut
                    // short lands here too.
                    break;
                case socketCalls::Slice::cancelled:
                    return IoResult::timedOut;
                case socketCalls::Slice::failed:
                    return IoResult::failed;
            }
        }
    }

    // A negative limit counts as zero, so the first waitFor times out at once. The call before it
    // is still tried once.
    Clock::time_point deadlineAfter (std::chrono::milliseconds limit) { return Clock::now() + std::max (limit, std::chrono::milliseconds (0)); }

    /** The result of a call that did not end in wouldBlock. */
    IoResult resultOf (Outcome outcome)
    {
        switch (outcome)
        {
            case Outcome::done:
                return IoResult::done;
            case Outcome::closed:
                return IoResult::closed;
            case Outcome::refused:
                return IoResult::refused;
            // Callers retry on wouldBlock themselves, so it never arrives here in normal use; it
            // is treated as failed.
            case Outcome::wouldBlock:
            case Outcome::failed:
                break;
        }

        return IoResult::failed;
    }
}

//==============================================================================
void SocketHandle::reset() noexcept
{
    // Only a valid socket is closed, and the value is then invalidated. A later reset, such as the
    // destructor's after close, does nothing.
    if (isValid())
        socketCalls::close (value);

    value = invalidSocket;
}

//==============================================================================
TcpSocket TcpSocket::create() { return TcpSocket (socketCalls::open (socketCalls::Kind::tcp)); }

void TcpSocket::close() noexcept { handle.reset(); }

IoResult TcpSocket::connect (Ipv4Address address, std::uint16_t port, std::chrono::milliseconds limit, const ShouldStop& shouldStop)
{
    if (! isOpen())
        return IoResult::failed;

    const auto started = socketCalls::startConnect (handle, address, port);
    // A connect can end at once, done or refused, for example on loopback; only one under way
    // needs the wait.
    if (started != Outcome::wouldBlock)
        return resultOf (started);

    if (const auto waited = waitFor (handle, Direction::writing, deadlineAfter (limit), shouldStop); waited != IoResult::done)
        return waited;

    // Writable means the connect ended either way; connectOutcome tells success from refusal.
    return resultOf (socketCalls::connectOutcome (handle));
}

IoResult TcpSocket::sendAll (std::string_view data, std::chrono::milliseconds limit, const ShouldStop& shouldStop)
{
    if (! isOpen())
        return IoResult::failed;

    // One deadline for every chunk: the limit bounds the whole send, not each partial one.
    const auto deadline = deadlineAfter (limit);
    std::size_t sent = 0;

    while (sent < data.size())
    {
        const auto [outcome, size] = socketCalls::sendSome (handle, data.data() + sent, data.size() - sent);

        if (outcome == Outcome::done)
        {
            // For example, 10 000 bytes may go as 6 000 and then 4 000, with a wait between them
            // if the system had no room.
            sent += size;
            continue;
        }

        // closed and refused both end as failed here.
        if (outcome != Outcome::wouldBlock)
            return IoResult::failed;

        if (const auto waited = waitFor (handle, Direction::writing, deadline, shouldStop); waited != IoResult::done)
            return waited;
    }

    return IoResult::done;
}

TcpSocket::Received TcpSocket::receive (char* buffer, std::size_t capacity, Clock::time_point deadline, const ShouldStop& shouldStop)
{
    if (! isOpen() || buffer == nullptr || capacity == 0)
        return {};

    for (;;)
    {
        // The wait comes before each receive, even the first, so data already there returns at
        // once.
        if (const auto waited = waitFor (handle, Direction::reading, deadline, shouldStop); waited != IoResult::done)
            return { waited, 0 };

        const auto [outcome, size] = socketCalls::receiveSome (handle, buffer, capacity);

        // A wouldBlock after the socket was reported ready waits again under the same deadline.
        // closed comes back with size 0.
        if (outcome != Outcome::wouldBlock)
            return { resultOf (outcome), size };
    }
}

bool TcpSocket::setNoDelay() { return isOpen() && socketCalls::setOption (handle, socketCalls::Option::noDelay, true); }

std::optional<Ipv4Address> TcpSocket::peerAddress() const
{
    if (! isOpen())
        return std::nullopt;

    return socketCalls::peerAddress (handle);
}

//==============================================================================
TcpListener TcpListener::listen (Ipv4Address address, std::uint16_t port, int backlog)
{
    TcpListener listener;
    listener.handle = SocketHandle (socketCalls::open (socketCalls::Kind::tcp));

    if (! listener.isOpen())
        return listener;

    // Only the simulated unit listens. On Windows this option also lets another socket share the
    // port; the unit's tests bind fixed ports again and again, so it is worth that.
    if (! socketCalls::setOption (listener.handle, socketCalls::Option::reuseAddress, true)
        || ! socketCalls::bind (listener.handle, address, port)
        || ! socketCalls::listen (listener.handle, std::max (backlog, 0)))
        listener.close();

    return listener;
}

void TcpListener::close() noexcept { handle.reset(); }

std::uint16_t TcpListener::localPort() const { return isOpen() ? socketCalls::localPort (handle) : 0; }

TcpSocket TcpListener::accept (std::chrono::milliseconds limit, const ShouldStop& shouldStop)
{
    const auto deadline = deadlineAfter (limit);

    // Rechecked each pass: a closed listener gives a socket that is not open.
    while (isOpen())
    {
        // A timeout, a stop and a failure all give the same socket that is not open.
        if (waitFor (handle, Direction::reading, deadline, shouldStop) != IoResult::done)
            return {};

        const auto [outcome, accepted] = socketCalls::acceptOne (handle);

        if (outcome == Outcome::done)
            return TcpSocket (accepted);

        // wouldBlock after readiness, e.g. a connection gone before it was accepted, waits again.
        if (outcome != Outcome::wouldBlock)
            return {};
    }

    return {};
}

//==============================================================================
UdpSocket UdpSocket::create()
{
    UdpSocket result;
    // When open fails the handle is invalid and isOpen reports false, so no check is needed.
    result.handle = SocketHandle (socketCalls::open (socketCalls::Kind::udp));
    return result;
}

void UdpSocket::close() noexcept { handle.reset(); }

bool UdpSocket::setBroadcast (bool enabled) { return isOpen() && socketCalls::setOption (handle, socketCalls::Option::broadcast, enabled); }

bool UdpSocket::setReuseAddress (bool enabled) { return isOpen() && socketCalls::setOption (handle, socketCalls::Option::reuseAddress, enabled); }
bool UdpSocket::setExclusiveAddress() { return isOpen() && socketCalls::setOption (handle, socketCalls::Option::exclusiveAddress, true); }

bool UdpSocket::bind (Ipv4Address address, std::uint16_t port) { return isOpen() && socketCalls::bind (handle, address, port); }

std::uint16_t UdpSocket::localPort() const { return isOpen() ? socketCalls::localPort (handle) : 0; }

bool UdpSocket::sendTo (std::string_view data, Ipv4Address address, std::uint16_t port) { return isOpen() && socketCalls::sendDatagram (handle, data, address, port); }

UdpSocket::Received UdpSocket::receiveFrom (char* buffer, std::size_t capacity, std::chrono::milliseconds limit, const ShouldStop& shouldStop)
{
    if (! isOpen() || buffer == nullptr || capacity == 0)
        return {};

    const auto deadline = deadlineAfter (limit);

    for (;;)
    {
        if (const auto waited = waitFor (handle, Direction::reading, deadline, shouldStop); waited != IoResult::done)
            return { waited };

        // A port unreachable from an earlier send shows as wouldBlock, so the loop waits for a
        // real datagram within the same deadline.
        const auto datagram = socketCalls::receiveDatagram (handle, buffer, capacity);

        if (datagram.outcome == Outcome::done)
            return { IoResult::done, datagram.size, datagram.sender, datagram.senderPort };

        if (datagram.outcome != Outcome::wouldBlock)
            return { IoResult::failed };
    }
}
}
