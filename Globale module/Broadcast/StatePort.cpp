#include "StatePort.h"

#include "RelayKey.h"

#include "platform/PrivateFiles.h"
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
    auto socket = bindPort (port);
    const bool holding = socket.isOpen();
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

platform::UdpSocket StatePort::bindPort (std::uint16_t port)
{
    auto socket = platform::UdpSocket::create();
    socket.setExclusiveAddress();
    if (! socket.bind (0, port))
        socket.close();
    return socket;
}

StatePort::StatePort (std::uint16_t portToUse, platform::UdpSocket socketToUse, bool holdingPort)
    : port (portToUse)
    , holding (holdingPort)
    , socket (std::move (socketToUse))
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

    // A unit the holder does not yet pass on to this process is asked for at once.
    if (wanted.insert_or_assign (unit, Clock::now()).second)
        renewSoon = true;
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
    // The relay's own messages are never a unit's state, whoever sent them.
    if (StateRelay::isRelayMessage (datagram))
    {
        if (StateRelay::isLoopback (sender) && datagram.starts_with (StateRelay::subscriptionMagic))
            answerSubscription (datagram, sender, senderPort, now);
        return std::nullopt;
    }

    passOn (datagram, sender, senderPort, now);
    return Heard { sender, datagram };
}

void StatePort::answerSubscription (std::string_view datagram, platform::Ipv4Address sender, std::uint16_t senderPort, Clock::time_point now)
{
    // Only the user's own processes can tag a subscription with the user's key: nobody else takes
    // a place, and nobody else is passed the unit's state.
    const StateRelay::Link link { port, senderPort };
    const auto subscription = key.has_value() ? StateRelay::readSubscription (*key, link, datagram) : std::nullopt;
    if (! subscription.has_value())
    {
        socket.sendTo (StateRelay::refusal, sender, senderPort);
        return;
    }

    const bool taken = subscribers.renew (sender, senderPort, *subscription, now);
    const auto answer = taken ? StateRelay::Answer::taken : StateRelay::Answer::full;
    socket.sendTo (StateRelay::writeAnswer (*key, link, subscription->session, answer), sender, senderPort);
}

void StatePort::passOn (std::string_view datagram, platform::Ipv4Address sender, std::uint16_t senderPort, Clock::time_point now)
{
    if (! key.has_value())
        return;

    // Each subscriber gets only its own units' datagrams: a flood to the port is not multiplied.
    for (const auto& subscriber : subscribers.alive (now))
        if (subscriber.subscription.wants (sender))
            socket.sendTo (StateRelay::wrap (*key, { port, subscriber.port }, subscriber.subscription.session, sender, senderPort, datagram),
                           subscriber.address,
                           subscriber.port);
}

std::optional<StatePort::Heard> StatePort::subscriberReceived (std::string_view datagram, platform::Ipv4Address sender, std::uint16_t senderPort, Clock::time_point now)
{
    // Only the holder sends from the port itself on this machine; what it sends counts only when
    // tagged with the user's key for this subscriber.
    if (sender != StateRelay::loopback || senderPort != port)
        return std::nullopt;

    if (key.has_value())
    {
        const StateRelay::Link link { port, ownPort };
        if (const auto relayed = StateRelay::unwrap (*key, link, session, datagram))
        {
            contact.believed (now);
            return Heard { relayed->sender, relayed->datagram };
        }

        if (const auto answer = StateRelay::readAnswer (*key, link, session, datagram))
        {
            contact.believed (now, *answer);
            return std::nullopt;
        }
    }

    if (StateRelay::isRelayMessage (datagram))
        contact.notBelieved (now);
    return std::nullopt;
}

StateRelay::Subscription StatePort::wantedUnits (Clock::time_point now)
{
    StateRelay::Subscription subscription;
    subscription.session = session;

    const std::scoped_lock lock (mutex);
    std::erase_if (wanted, [now] (const auto& unit)
                   { return now - unit.second > StateRelay::subscriptionLife; });
    for (const auto& unit : wanted)
        if (subscription.unitCount < StateRelay::maxUnits)
            subscription.units[subscription.unitCount++] = unit.first;
    return subscription;
}

void StatePort::subscribe (Clock::time_point now)
{
    nextRenewal = now + StateRelay::renewal;
    if (key.has_value())
        socket.sendTo (StateRelay::writeSubscription (*key, { port, ownPort }, wantedUnits (now)), StateRelay::loopback, port);
}

void StatePort::keepInContact (Clock::time_point now, bool listensWait)
{
    // A holder that ended frees the port at once; a renewal would find that up to its interval
    // late, and the datagrams of that spell would be lost. So whenever the holder has passed
    // nothing on for a moment while listens wait, the port is tried.
    const bool quiet = listensWait && now - contact.lastBelieved() >= takeOverAfter;
    const bool due = renewSoon.exchange (false) || now >= nextRenewal || (quiet && now - lastContactTry >= takeOverAfter);
    if (! due)
        return;
    lastContactTry = now;

    // The first of the subscribers to bind it holds it from now on; the others subscribe to that one.
    if (auto own = bindPort (port); own.isOpen())
    {
        socket = std::move (own);
        holding = true;
        return;
    }

    subscribe (now);
}

void StatePort::run (std::stop_token stop)
{
    platform::nameThisThread ("lumora state");

    const platform::ShouldStop shouldStop = [&stop]
    { return stop.stop_requested(); };

    // Read here, not where the port is opened: that may be the message thread.
    if (const auto keyFile = RelayKey::file())
        key = RelayKey::load (*keyFile);
    if (! platform::fillWithSecureRandomBytes (session.data(), session.size()))
        key.reset(); // without a session of its own no message could be told apart from a replay
    ownPort = holding ? 0 : socket.localPort();

    // Room for a passed-on datagram: the header and the 2047 bytes that are read of any datagram.
    std::vector<char> buffer (StateRelay::passedOnHeaderSize + stateBufferSize, 0);

    while (! stop.stop_requested())
    {
        const auto [wait, listensWait] = [this]
        {
            const std::scoped_lock lock (mutex);
            return std::make_pair (nextWait (Clock::now()), ! listens.empty());
        }();

        // A wait never takes longer than a slice, so a renewal is at most that late.
        if (! holding)
            keepInContact (Clock::now(), listensWait);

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
                           : subscriberReceived (datagram, received.sender, received.senderPort, now);
        }
        silence = holding ? StateSilence::nothingArrives : contact.silence (now);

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
