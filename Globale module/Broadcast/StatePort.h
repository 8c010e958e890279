#pragma once

#include "HolderContact.h"
#include "RelaySubscribers.h"

#include "Globale module/GlobalData/StateSilence.h"
#include "platform/Sockets.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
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
    passes the datagrams it receives there on to the user's other processes that take state on
    the port, each only those of the units it asked for (StateRelay); any other process hears the
    port through the holder, from a loopback socket of its own, and takes the port over when the
    holder has gone. Either way the listens see each datagram as coming from its original sender.
    Only a holder that tags what it passes on with the user's key (RelayKey) is believed; what
    keeps the datagrams away when none come is told by silenceCause().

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

    /** Why no datagram of a unit may reach the listens, as far as the port can tell now: nothing
        arrives at all, or what keeps the holder's datagrams from this process. */
    StateSilence silenceCause() const noexcept { return silence.load(); }

    /** A subscriber tries to take the port over this soon after the holder last passed anything
        on while listens wait, and then subscribes again to whoever took it. */
    static constexpr std::chrono::milliseconds takeOverAfter { 100 };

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

    /** A socket bound to the port, so that nobody else can bind any address of it; not open when
        another socket has it. */
    static platform::UdpSocket bindPort (std::uint16_t port);

    void run (std::stop_token stop);
    /** The holder's part: answers a subscription, or passes a datagram on and gives it to the listens. */
    std::optional<Heard> holderReceived (std::string_view datagram, platform::Ipv4Address sender, std::uint16_t senderPort, Clock::time_point now);
    void answerSubscription (std::string_view datagram, platform::Ipv4Address sender, std::uint16_t senderPort, Clock::time_point now);
    void passOn (std::string_view datagram, platform::Ipv4Address sender, std::uint16_t senderPort, Clock::time_point now);
    /** A subscriber's part: only what the holder passed on for it, as from its original sender. */
    std::optional<Heard> subscriberReceived (std::string_view datagram, platform::Ipv4Address sender, std::uint16_t senderPort, Clock::time_point now);
    /** A subscriber's renewal, due every renewal and soon when the holder went quiet: takes the
        port over when it has become free, else subscribes again. */
    void keepInContact (Clock::time_point now, bool listensWait);
    void subscribe (Clock::time_point now);
    /** The units the listens asked for lately, those of the subscription. */
    StateRelay::Subscription wantedUnits (Clock::time_point now);
    std::chrono::milliseconds nextWait (Clock::time_point now) const;
    /** The next listen that the datagram answers or whose wait has ended, out of the list. */
    std::optional<Listen> takeNextAnswered (bool fromSomeone, platform::Ipv4Address sender, Clock::time_point now, bool& withText);

    const std::uint16_t port;
    std::atomic<bool> holding;
    std::atomic<StateSilence> silence { StateSilence::nothingArrives };
    std::atomic<bool> renewSoon { true }; // a listen asked for a unit the subscription lacks

    // The thread's alone:
    platform::UdpSocket socket; // the port itself while holding, else a loopback socket
    std::optional<StateRelay::Key> key; // the user's, read when the thread starts
    StateRelay::Session session {}; // this process's as a subscriber
    std::uint16_t ownPort = 0; // the subscriber's loopback socket's
    RelaySubscribers subscribers;
    HolderContact contact;
    Clock::time_point nextRenewal {};
    Clock::time_point lastContactTry {};

    mutable std::mutex mutex;
    std::condition_variable callEnded;
    std::vector<Listen> listens;
    std::map<platform::Ipv4Address, Clock::time_point> wanted; // each unit a listen asked for, and when
    ListenId lastId = 0;
    ListenId calling = 0; // the listen whose onState runs now, 0 for none

    std::jthread thread; // last: it stops and is joined before the rest goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatePort)
};
