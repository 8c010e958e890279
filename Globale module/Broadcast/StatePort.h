#pragma once

#include "RelaySubscribers.h"
#include "platform/Sockets.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

/** The receive of one UDP port for every instance of the process that takes its unit's state on
    that port: one socket and one thread, however many instances listen, instead of a thread and
    a socket per instance. An instance opens a listen for one datagram from its unit's address;
    the first such datagram within the listen's wait is handed to it, and a listen whose wait ends
    without one is handed an empty text. Datagrams that come while nobody of their sender listens
    are dropped, as they would be on a port nobody had bound.

    Only one process of the machine can bind the port. The process that has it holds it and
    passes every datagram it receives there on to the machine's other processes that take state
    on the port (StateRelay); any other process hears the port through the holder, from a loopback
    socket of its own, and takes the port over when the holder has gone. Either way the listens
    see each datagram as coming from its original sender.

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

    /** The process's receive on the port, opened when nobody in the process has it yet: holding
        the port when it is free, else through the process of the machine that holds it. Null for
        port 0 (nobody could send to it), or when no socket or thread can be made. */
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

    /** True while this process holds the port and passes its datagrams on; false while it hears
        the port through another process. */
    bool holdsPort() const noexcept { return holding.load(); }

private:
    struct Listen
    {
        ListenId id;
        platform::Ipv4Address unit;
        Clock::time_point deadline;
        OnState onState;
    };

    /** A datagram as the listens see it. */
    struct Heard
    {
        platform::Ipv4Address sender = 0;
        std::string_view datagram;
    };

    StatePort (std::uint16_t port, platform::UdpSocket socket, bool holding);

    void run (std::stop_token stop);
    /** The holder's part: notes a subscription, or passes a datagram on and gives it to the listens. */
    std::optional<Heard> holderReceived (std::string_view datagram, platform::Ipv4Address sender, std::uint16_t senderPort, Clock::time_point now);
    /** A subscriber's part: only what the holder passed on, as from its original sender. */
    std::optional<Heard> subscriberReceived (std::string_view datagram, platform::Ipv4Address sender, std::uint16_t senderPort) const;
    /** A subscriber's renewal: takes the port over when it has become free, else subscribes again. */
    void renewOrTakeOver (Clock::time_point now);
    std::chrono::milliseconds nextWait (Clock::time_point now) const;
    /** The next listen that the datagram answers or whose wait has ended, out of the list. */
    std::optional<Listen> takeNextAnswered (bool fromSomeone, platform::Ipv4Address sender, Clock::time_point now, bool& withText);

    const std::uint16_t port;
    platform::UdpSocket socket; // the port itself while holding, else a loopback socket; the thread's alone
    std::atomic<bool> holding;
    RelaySubscribers subscribers; // the thread's alone
    Clock::time_point nextRenewal {}; // the thread's alone

    mutable std::mutex mutex;
    std::condition_variable callEnded;
    std::vector<Listen> listens;
    ListenId lastId = 0;
    ListenId calling = 0; // the listen whose onState runs now, 0 for none

    std::jthread thread; // last: it stops and is joined before the rest goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatePort)
};
