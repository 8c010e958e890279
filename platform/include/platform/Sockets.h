#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform
{
/** An IPv4 address as a 32-bit number in host byte order: 10.0.0.7 is 0x0a000007. */
using Ipv4Address = std::uint32_t;

/** What a leading zero in a part of IPv4 text means. */
enum class LeadingZeros
{
    refused, // "010" is no part: elsewhere it is read as octal
    decimal // "010" is 10, never octal: the form a user types into fields of three digits each
};

/** Reads dotted-decimal IPv4 text: exactly four decimal parts of 1 to 3 digits, each 0..255, no
    blanks or signs, and leading zeros only when told to take them as decimal. Anything else, the
    empty text included, gives nothing. */
std::optional<Ipv4Address> parseIpv4 (std::string_view text, LeadingZeros leadingZeros = LeadingZeros::refused) noexcept;

/** Four decimal octets without leading zeros, most significant first: "192.168.1.20". */
std::string formatIpv4 (Ipv4Address address);

/** One IPv4 address of a network interface. */
struct InterfaceAddress
{
    std::string name;
    Ipv4Address address = 0;
    Ipv4Address netmask = 0;
    bool canBroadcast = false;
    bool isLoopback = false;
    bool isUp = false;
};

/** Every IPv4 address of every interface the process can see; empty when they cannot be read. */
std::vector<InterfaceAddress> ipv4Interfaces();

/** Asked between the slices of every wait; answering true ends the wait early. Empty: never stop. */
using ShouldStop = std::function<bool()>;

/** The longest single wait inside a socket call; stop requests are seen at least this often. */
constexpr std::chrono::milliseconds waitSlice { 50 };

enum class IoResult
{
    done,
    timedOut,
    refused, // the peer refused the connection
    closed, // the peer closed the connection
    stopped, // the stop predicate asked to end
    failed // any other error
};

#if defined(_WIN32)
/** A Winsock SOCKET. */
using NativeSocket = std::uintptr_t;
constexpr NativeSocket invalidSocket = ~NativeSocket (0);
#else
/** A file descriptor. */
using NativeSocket = int;
constexpr NativeSocket invalidSocket = -1;
#endif

/** Owns one socket of the system and closes it once. Move-only. */
class SocketHandle
{
public:
    SocketHandle() noexcept = default;
    explicit SocketHandle (NativeSocket newValue) noexcept
        : value (newValue) {}
    ~SocketHandle() { reset(); }

    SocketHandle (SocketHandle&& other) noexcept
        : value (std::exchange (other.value, invalidSocket)) {}

    SocketHandle& operator= (SocketHandle&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            value = std::exchange (other.value, invalidSocket);
        }

        return *this;
    }

    operator NativeSocket() const noexcept { return value; }
    bool isValid() const noexcept { return value != invalidSocket; }

    /** Closes the socket, if any. */
    void reset() noexcept;

private:
    NativeSocket value = invalidSocket;

    SocketHandle (const SocketHandle&) = delete;
    SocketHandle& operator= (const SocketHandle&) = delete;
};

/** A TCP stream socket. Move-only; closes itself. */
class TcpSocket
{
public:
    TcpSocket() = default;
    ~TcpSocket() = default;
    TcpSocket (TcpSocket&&) noexcept = default;
    TcpSocket& operator= (TcpSocket&&) noexcept = default;

    /** A new socket; not open when the system gave none. */
    static TcpSocket create();

    bool isOpen() const noexcept { return handle.isValid(); }
    void close() noexcept;

    /** Connects within the limit. done, refused, timedOut, stopped or failed. */
    IoResult connect (Ipv4Address address, std::uint16_t port, std::chrono::milliseconds limit, const ShouldStop& shouldStop);

    /** Sends every byte before the limit ends; a closed peer gives failed, never a signal. */
    IoResult sendAll (std::string_view data, std::chrono::milliseconds limit, const ShouldStop& shouldStop);

    struct Received
    {
        IoResult result = IoResult::failed; // done with size > 0, closed when the peer closed
        std::size_t size = 0;
    };

    /** One receive of at most capacity bytes, waiting until the deadline for data. */
    Received receive (char* buffer, std::size_t capacity, std::chrono::steady_clock::time_point deadline, const ShouldStop& shouldStop);

    /** Sends every segment at once instead of collecting small ones. */
    bool setNoDelay();

    /** The address of the peer, once connected. */
    std::optional<Ipv4Address> peerAddress() const;

private:
    explicit TcpSocket (NativeSocket newHandle) noexcept
        : handle (newHandle) {}

    SocketHandle handle;

    friend class TcpListener;

    TcpSocket (const TcpSocket&) = delete;
    TcpSocket& operator= (const TcpSocket&) = delete;
};

/** A listening TCP socket, for tools and tests that play the unit. */
class TcpListener
{
public:
    TcpListener() = default;
    ~TcpListener() = default;
    TcpListener (TcpListener&&) noexcept = default;
    TcpListener& operator= (TcpListener&&) noexcept = default;

    /** Listens on the address and port (0: any free port), reusing a port left in TIME_WAIT.
        Not open on failure. */
    static TcpListener listen (Ipv4Address address, std::uint16_t port, int backlog);

    bool isOpen() const noexcept { return handle.isValid(); }
    void close() noexcept;
    std::uint16_t localPort() const;

    /** The next connection, or a socket that is not open after the limit or a stop. */
    TcpSocket accept (std::chrono::milliseconds limit, const ShouldStop& shouldStop);

private:
    SocketHandle handle;

    TcpListener (const TcpListener&) = delete;
    TcpListener& operator= (const TcpListener&) = delete;
};

/** A UDP socket. Move-only; closes itself. */
class UdpSocket
{
public:
    UdpSocket() = default;
    ~UdpSocket() = default;
    UdpSocket (UdpSocket&&) noexcept = default;
    UdpSocket& operator= (UdpSocket&&) noexcept = default;

    static UdpSocket create();

    bool isOpen() const noexcept { return handle.isValid(); }
    void close() noexcept;

    bool setBroadcast (bool enabled);
    bool setReuseAddress (bool enabled);
    /** Before bind: no other socket may bind the port afterwards, not even on a more specific
        address of this machine (Windows lets one, unless told). */
    bool setExclusiveAddress();
    bool bind (Ipv4Address address, std::uint16_t port);
    std::uint16_t localPort() const;

    /** Sends one datagram without waiting for room; true when the system took all of it. */
    bool sendTo (std::string_view data, Ipv4Address address, std::uint16_t port);

    struct Received
    {
        IoResult result = IoResult::failed; // done, timedOut, stopped or failed
        std::size_t size = 0; // bytes stored; a longer datagram is cut to the capacity
        Ipv4Address sender = 0;
        std::uint16_t senderPort = 0;
    };

    /** Waits up to the limit for one datagram and stores at most capacity bytes of it. */
    Received receiveFrom (char* buffer, std::size_t capacity, std::chrono::milliseconds limit, const ShouldStop& shouldStop);

private:
    SocketHandle handle;

    UdpSocket (const UdpSocket&) = delete;
    UdpSocket& operator= (const UdpSocket&) = delete;
};
}
