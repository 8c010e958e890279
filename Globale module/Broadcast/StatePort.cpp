#include "StatePort.h"

#include "platform/ThreadNames.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace
{
/** The ports the process receives on, by number; an entry goes with its last user. */
struct OpenPorts
{
    std::mutex mutex;
    std::map<std::uint16_t, std::weak_ptr<StatePort>> ports;

    static OpenPorts& get()
    {
        static OpenPorts open;
        return open;
    }
};
}

std::shared_ptr<StatePort> StatePort::forPort (std::uint16_t port)
{
    if (port == 0)
        return nullptr;

    auto& open = OpenPorts::get();
    const std::scoped_lock lock (open.mutex);

    if (auto existing = open.ports[port].lock())
        return existing;

    // Another process of the machine may hold the port: then this one hears it through that one.
    auto socket = platform::UdpSocket::create();
    const bool holding = socket.bind (0, port);
    if (! holding)
    {
        socket = platform::UdpSocket::create();
        if (! socket.bind (StateRelay::loopback, 0))
            return nullptr;
    }

    try
    {
        auto made = std::shared_ptr<StatePort> (new StatePort (port, std::move (socket), holding));
        open.ports[port] = made;
        return made;
    }
    catch (const std::system_error&)
    {
        return nullptr;
    }
}

int StatePort::openPorts()
{
    auto& open = OpenPorts::get();
    const std::scoped_lock lock (open.mutex);
    return static_cast<int> (std::count_if (open.ports.begin(), open.ports.end(), [] (const auto& entry)
                                            { return ! entry.second.expired(); }));
}

StatePort::StatePort (std::uint16_t portToUse, platform::UdpSocket socketToUse, bool holdingPort)
    : port (portToUse)
    , socket (std::move (socketToUse))
    , holding (holdingPort)
    , thread ([this] (std::stop_token stop)
              { run (stop); })
{
}

StatePort::~StatePort()
{
    // The thread ends within one wait slice; then the socket closes and the port is free again
    // for another process of the machine to take over.
    thread.request_stop();
    thread.join();
}

StatePort::ListenId StatePort::listen (platform::Ipv4Address unit, Clock::time_point deadline, OnState onState)
{
    const std::scoped_lock lock (mutex);
    const auto id = ++lastId;
    listens.push_back ({ id, unit, deadline, std::move (onState) });
    return id;
}

void StatePort::cancel (ListenId id)
{
    std::unique_lock lock (mutex);
    listens.erase (std::remove_if (listens.begin(), listens.end(), [id] (const Listen& listen)
                                   { return listen.id == id; }),
                   listens.end());

    // A call on its way finishes before what it uses may go; the port's own thread never waits
    // for itself. The calls are short, so the wait is too.
    if (std::this_thread::get_id() != thread.get_id())
        callEnded.wait (lock, [this, id]
                        { return calling != id; });
}

std::chrono::milliseconds StatePort::nextWait (Clock::time_point now) const
{
    // A listen opened during a wait has a deadline at least one slice away, so the wait that runs
    // meanwhile never makes it late.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds> (platform::waitSlice);
    for (const auto& listen : listens)
        wait = std::min (wait, std::chrono::ceil<std::chrono::milliseconds> (listen.deadline - now));
    return std::max (wait, std::chrono::milliseconds (0));
}

std::optional<StatePort::Listen> StatePort::takeNextAnswered (bool fromSomeone, platform::Ipv4Address sender, Clock::time_point now, bool& withText)
{
    for (auto listen = listens.begin(); listen != listens.end(); ++listen)
    {
        const bool answered = fromSomeone && listen->unit == sender;
        if (answered || listen->deadline <= now)
        {
            withText = answered;
            auto taken = std::move (*listen);
            listens.erase (listen);
            return taken;
        }
    }
    return std::nullopt;
}

std::optional<StatePort::Heard> StatePort::holderReceived (std::string_view datagram, platform::Ipv4Address sender, std::uint16_t senderPort, Clock::time_point now)
{
    if (datagram == StateRelay::subscription)
    {
        subscribers.renew (sender, senderPort, now);
        return std::nullopt;
    }

    // Every datagram, not only this process's units': the subscribers pick their own units' out.
    const auto& alive = subscribers.alive (now);
    if (! alive.empty())
    {
        const auto relayed = StateRelay::wrap (sender, senderPort, datagram);
        for (const auto& subscriber : alive)
            socket.sendTo (relayed, subscriber.address, subscriber.port);
    }

    return Heard { sender, datagram };
}

std::optional<StatePort::Heard> StatePort::subscriberReceived (std::string_view datagram, platform::Ipv4Address sender, std::uint16_t senderPort) const
{
    // Only the holder sends from the port itself on this machine.
    if (sender != StateRelay::loopback || senderPort != port)
        return std::nullopt;

    const auto relayed = StateRelay::unwrap (datagram);
    if (! relayed.has_value())
        return std::nullopt;

    return Heard { relayed->sender, relayed->datagram };
}

void StatePort::renewOrTakeOver (Clock::time_point now)
{
    nextRenewal = now + StateRelay::renewal;

    // A port that can be bound again has lost its holder. The first of its subscribers to bind it
    // holds it from now on; the others subscribe to that one at their next renewal.
    auto own = platform::UdpSocket::create();
    if (own.bind (0, port))
    {
        socket = std::move (own);
        holding = true;
        return;
    }

    socket.sendTo (StateRelay::subscription, StateRelay::loopback, port);
}

void StatePort::run (std::stop_token stop)
{
    platform::nameThisThread ("lumora state");

    const platform::ShouldStop shouldStop = [&stop]
    { return stop.stop_requested(); };

    // Room for a passed-on datagram: the header and the 2047 bytes that are read of any datagram.
    std::vector<char> buffer (StateRelay::headerSize + stateBufferSize, 0);

    while (! stop.stop_requested())
    {
        // A wait never takes longer than a slice, so a renewal is at most that late.
        if (! holding && Clock::now() >= nextRenewal)
            renewOrTakeOver (Clock::now());

        const auto wait = [this]
        {
            const std::scoped_lock lock (mutex);
            return nextWait (Clock::now());
        }();

        const bool holder = holding;
        const auto capacity = holder ? stateBufferSize - 1 : buffer.size() - 1;
        const auto received = socket.receiveFrom (buffer.data(), capacity, wait, shouldStop);
        if (received.result == platform::IoResult::stopped)
            break;

        const auto now = Clock::now();
        std::optional<Heard> heard;
        if (received.result == platform::IoResult::done)
        {
            const std::string_view datagram (buffer.data(), received.size);
            heard = holder ? holderReceived (datagram, received.sender, received.senderPort, now)
                           : subscriberReceived (datagram, received.sender, received.senderPort);
        }

        std::string_view text;
        if (heard.has_value())
            text = heard->datagram.substr (0, heard->datagram.find ('\0'));

        // One call at a time, taken under the lock together with its mark: a cancel either still
        // finds its listen in the list or waits for its call.
        const bool fromSomeone = heard.has_value();
        const auto sender = fromSomeone ? heard->sender : platform::Ipv4Address (0);
        std::unique_lock lock (mutex);
        bool withText = false;
        while (auto listen = takeNextAnswered (fromSomeone, sender, now, withText))
        {
            calling = listen->id;
            lock.unlock();
            listen->onState (withText ? std::string (text) : std::string());
            listen.reset(); // what the call holds goes before it counts as ended
            lock.lock();
            calling = 0;
            callEnded.notify_all();
        }

        // A receive error (not a time-out) would repeat at once: wait the slice instead.
        if (received.result == platform::IoResult::failed)
            callEnded.wait_for (lock, platform::waitSlice, [&stop]
                                { return stop.stop_requested(); });
    }
}
