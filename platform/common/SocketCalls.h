#pragma once

#include "platform/Sockets.h"

/** The system calls under the sockets of platform/Sockets.h, one source a system. The loops, the
    sliced waits and the results over them are written once, in common/Sockets.cpp. Every socket
    opened or accepted here is non-blocking and closed in a child process: each call returns at
    once, and every wait is one slice of waitOnce. */
namespace platform::socketCalls
{
/** How one call went. */
enum class Outcome
{
    done,
    wouldBlock, // nothing yet: wait and call again
    closed, // the peer closed the connection
    refused, // the peer refused the connection
    failed // any other error
};

enum class Kind
{
    tcp,
    udp
};

/** A new socket, or invalidSocket. */
NativeSocket open (Kind kind);

/** Closes a valid socket. */
void close (NativeSocket socket) noexcept;

enum class Direction
{
    reading,
    writing // a connect that ended, either way, shows here too
};

enum class Slice
{
    ready, // errors and hang-ups show in the following call
    idle, // the slice passed, or a signal cut it short
    cancelled, // the system cancelled the wait: it ends as at the deadline
    failed
};

/** One wait of at most the given time until the socket is ready in the direction. */
Slice waitOnce (NativeSocket socket, Direction direction, std::chrono::microseconds slice);

/** Starts a connect: done, refused, wouldBlock while it is under way, or failed. */
Outcome startConnect (NativeSocket socket, Ipv4Address address, std::uint16_t port);

/** How a connect that was under way ended, once its socket is ready for writing: done, refused
    or failed. */
Outcome connectOutcome (NativeSocket socket);

struct Transfer
{
    Outcome outcome = Outcome::failed;
    std::size_t size = 0; // bytes moved; more than 0 when done
};

/** Sends as many of the bytes as the system takes at once; a closed peer fails, never a signal. */
Transfer sendSome (NativeSocket socket, const char* data, std::size_t size);

/** Receives at most capacity bytes of what has arrived; closed once the peer closed. */
Transfer receiveSome (NativeSocket socket, char* buffer, std::size_t capacity);

struct Datagram
{
    Outcome outcome = Outcome::failed; // done, wouldBlock or failed
    std::size_t size = 0; // bytes stored; a longer datagram is cut to the capacity
    Ipv4Address sender = 0;
    std::uint16_t senderPort = 0;
};

/** One datagram that has arrived. A "port unreachable" of an earlier send on the socket is no
    datagram: wouldBlock. */
Datagram receiveDatagram (NativeSocket socket, char* buffer, std::size_t capacity);

/** Sends one datagram; true when the system took all of it. A datagram that finds no room is
    dropped, like one lost on the way. */
bool sendDatagram (NativeSocket socket, std::string_view data, Ipv4Address address, std::uint16_t port);

struct Accepted
{
    Outcome outcome = Outcome::failed; // done, wouldBlock or failed
    NativeSocket socket = invalidSocket; // valid when done
};

/** The next connection waiting on a listening socket. */
Accepted acceptOne (NativeSocket listener);

bool bind (NativeSocket socket, Ipv4Address address, std::uint16_t port);
bool listen (NativeSocket socket, int backlog);

enum class Option
{
    reuseAddress,
    exclusiveAddress, // no other socket may bind the address, or a more specific one on its port
    broadcast,
    noDelay
};

bool setOption (NativeSocket socket, Option option, bool enabled);

/** The local port a socket is bound to; 0 when it is unbound. */
std::uint16_t localPort (NativeSocket socket);

std::optional<Ipv4Address> peerAddress (NativeSocket socket);
}
