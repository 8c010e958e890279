#pragma once

#include "platform/Sockets.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

/** The receive of one UDP port for every instance of the process that takes its unit's state on
    that port: one socket and one thread, however many instances listen, instead of a thread and
    a socket per instance. An instance opens a listen for one datagram from its unit's address;
    the first such datagram within the listen's wait is handed to it, and a listen whose wait ends
    without one is handed an empty text. Datagrams that come while nobody of their sender listens
    are dropped, as they would be on a port nobody had bound.

    The port is held by shared pointers: it lives while any instance uses it, and the last one
    to let go closes the socket and joins the thread. Every wait of the thread is bounded and
    ends when the port goes. */
class StatePort
{
public:
    using Clock = std::chrono::steady_clock;
    using OnState = std::function<void (std::string text)>;
    using ListenId = std::uint64_t;

    static constexpr std::size_t stateBufferSize = 2048; // at most 2047 bytes of a datagram are read

    /** The process's receive on the port, opened when nobody has it yet; null when the port
        cannot be bound (port 0 included: nobody could send to it) or no thread can be made. */
    static std::shared_ptr<StatePort> forPort (std::uint16_t port);

    /** Ports the process receives on now (for tests and benchmarks). */
    static int openPorts();

    ~StatePort();

    /** Hands the text of the first datagram from the unit that arrives before the deadline to
        onState, on the port's thread, or an empty text once the deadline has passed. onState must
        not wait long: every instance on the port waits for it. */
    ListenId listen (platform::Ipv4Address unit, Clock::time_point deadline, OnState onState);

    /** Ends a listen: afterwards its onState is not called, and not running either (unless this
        is called from onState itself). */
    void cancel (ListenId id);

    std::uint16_t getPort() const noexcept { return port; }

private:
    struct Listen
    {
        ListenId id;
        platform::Ipv4Address unit;
        Clock::time_point deadline;
        OnState onState;
    };

    StatePort (std::uint16_t port, platform::UdpSocket socket);

    void run (std::stop_token stop);
    std::chrono::milliseconds nextWait (Clock::time_point now) const;
    /** The next listen that the datagram answers or whose wait has ended, out of the list. */
    std::optional<Listen> takeNextAnswered (bool fromSomeone, platform::Ipv4Address sender, Clock::time_point now, bool& withText);

    const std::uint16_t port;
    platform::UdpSocket socket;

    mutable std::mutex mutex;
    std::condition_variable callEnded;
    std::vector<Listen> listens;
    ListenId lastId = 0;
    ListenId calling = 0; // the listen whose onState runs now, 0 for none

    std::jthread thread; // last: it stops and is joined before the rest goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatePort)
};
