/*
 * Simulates a networked control unit for tests: an HTTP server answers info pages and knob
 * requests, a UDP socket answers search datagrams, and a UDP sender periodically pushes a state
 * message to the last HTTP client. start() binds the sockets, optionally inside a network
 * namespace, publishes them and then launches one thread per service; stop() asks every thread to
 * stop and joins them. The row table, meter, overrides and request logs are shared under `mutex`.
 * The HTTP listener has its own `listenerMutex`, so openHttp can replace it while serveHttp waits
 * between accepts. Tests steer failures through HttpBehaviour, silence and the overrides.
 */
#include "UnitSimulator.h"

#include "platform/NetworkNamespace.h"
#include "platform/ThreadNames.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <functional>
#include <iterator>

namespace lumora::sim
{
namespace
{
    using namespace std::chrono_literals;

    // Long enough that a client's single receive has taken the first part before the second comes,
    // also on a slow or busy machine (a sanitizer build, parallel tests).
    constexpr auto splitReplyGap = 500ms;

    constexpr const char* okHeader = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";
    constexpr const char* notFoundReply = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\nError 404: page not found";

    // Valid controls run from 0 to rowCount - 1; every row index coming from a request or a setter
    // is checked here first.
    bool isValidControl (int control) noexcept { return control >= 0 && control < UnitSimulator::rowCount; }

    // Parses the whole text as a number and truncates it toward zero, so "64.7" gives 64 and
    // "-0.5" gives 0. Trailing characters ("12a"), parse errors and magnitudes of 1e9 or more give
    // nullopt, which keeps the int cast in range. Because the bounds check is negated, NaN fails
    // it too.
    std::optional<int> readNumber (std::string_view text)
    {
        double value = 0; // the plug-in sends its first value as a float text
        const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || ! (value > -1.0e9 && value < 1.0e9))
            return std::nullopt;

        return static_cast<int> (value);
    }

    /** The page of a request line "GET <page> HTTP/1.1". */
    std::string pageOf (const std::string& request)
    {
        // Only GET requests yield a page. Anything else, including an empty request, gives an
        // empty page, and that page gets the 404 reply.
        if (request.rfind ("GET ", 0) != 0)
            return {};

        // The page ends at the next space, so "GET /info HTTP/1.1" gives "/info". Without a space,
        // the rest of the text is taken.
        const auto end = request.find (' ', 4);
        return request.substr (4, end == std::string::npos ? std::string::npos : end - 4);
    }
}

// Built whole in start before being published under `mutex`; openHttp later replaces only the
// listener and the fillers.
struct UnitSimulator::Sockets
{
    platform::TcpListener listener;
    std::vector<platform::TcpSocket> fillers; // hold the queue of an ignoring listener full
    // Connections taken in stall behaviour are kept here without any reply.
    std::vector<platform::TcpSocket> stalled;
    platform::UdpSocket discovery;
    platform::UdpSocket answers;
    platform::UdpSocket state;
};

// ownAddress is empty when the address text does not parse, and start then refuses to run.
UnitSimulator::UnitSimulator (UnitConfig config)
    : settings (std::move (config)), ownAddress (platform::parseIpv4 (settings.address))
{
    for (int control = 0; control < rowCount; ++control)
    {
        auto& row = rows[static_cast<size_t> (control)];
        // Control 0 and controls from 10 up are switches with range 0..1 starting at 0. The rest
        // range over 0..127 and start in the middle at 64.
        const auto isSwitch = control == 0 || control >= 10;
        row.maximum = isSwitch ? 1 : 127;
        row.value = isSwitch ? 0 : 64;
    }

    // Row 13 replaces the switch defaults set by the loop.
    rows[13] = { 50, 100, 0, 0, 0 }; // the screen brightness
}

UnitSimulator::~UnitSimulator() { stop(); }

void UnitSimulator::runInNamespace (const std::function<void()>& job) const
{
    // With no namespace configured, the job runs on the calling thread.
    if (settings.networkNamespace.empty())
    {
        job();
        return;
    }

    // Only this short-lived thread moves into the namespace; the sockets it opens stay there.
    std::jthread helper ([this, &job]
                         {
        // The jthread joins at the end of this scope, so the job finishes before the function
        // returns and its captured references stay valid. If entering the namespace fails, the job
        // never runs, and callers' ok flags stay false.
        if (platform::enterNetworkNamespace (settings.networkNamespace))
            job(); });
}

bool UnitSimulator::start()
{
    // Refuses an unparsable address, or a second start while threads are running.
    if (! ownAddress || ! threads.empty())
        return false;

    auto made = std::make_unique<Sockets>();
    bool ok = false;

    runInNamespace ([&]
                    {
        made->state = platform::UdpSocket::create();
        // Port 0 lets the system choose the sending port.
        ok = made->state.bind (*ownAddress, 0);

        if (ok && settings.discoveryPort != 0)
        {
            made->discovery = platform::UdpSocket::create();
            made->answers = platform::UdpSocket::create();
            // The search socket binds to any address with address reuse set, so it can share the
            // port with other sockets that also set reuse. Answers leave through a separate socket
            // bound to the unit's own address.
            ok = made->discovery.setReuseAddress (true) && made->discovery.bind (0, settings.discoveryPort)
                 && made->answers.bind (*ownAddress, 0);
        } });

    if (! ok)
        return false;

    boundDiscoveryPort = made->discovery.localPort();

    {
        const std::scoped_lock lock (mutex);
        // Published before openHttp and the threads run, since both dereference `sockets`.
        sockets = std::move (made);
    }

    // On failure no thread has started, so `threads` stays empty and start may be called again.
    if (! openHttp (HttpBehaviour::normal))
        return false;

    // Named, so that a benchmark can tell the unit's threads from the plug-in's.
    threads.emplace_back ([this] (std::stop_token stop)
                          {
        platform::nameThisThread ("unit-sim http");
        serveHttp (stop); });
    if (settings.discoveryPort != 0)
        threads.emplace_back ([this] (std::stop_token stop)
                              {
            platform::nameThisThread ("unit-sim search");
            serveDiscovery (stop); });
    threads.emplace_back ([this] (std::stop_token stop)
                          {
        platform::nameThisThread ("unit-sim state");
        sendState (stop); });
    return true;
}

void UnitSimulator::stop()
{
    // Every thread is asked first so all of them wind down together; clearing then joins each one
    // in turn.
    for (auto& thread : threads)
        thread.request_stop();

    threads.clear(); // joins
}

bool UnitSimulator::openHttp (HttpBehaviour behaviour)
{
    // Both locks are taken together, so serveHttp cannot be inside accept while the listener is
    // replaced.
    const std::scoped_lock lock (listenerMutex, mutex);
    auto& listener = sockets->listener;
    auto& fillers = sockets->fillers;

    // Re-opening on the same port lets a test switch between behaviours without new addresses.
    const auto port = boundHttpPort.load() != 0 ? boundHttpPort.load() : settings.httpPort;
    listener.close();
    fillers.clear();
    httpBehaviour = behaviour;
    ignoring = behaviour == HttpBehaviour::ignoreConnections;

    // Refuse leaves the listener closed, so nothing listens on the port.
    if (behaviour == HttpBehaviour::refuse)
        return true;

    bool ok = false;
    runInNamespace ([&]
                    {
        // Ignoring mode listens with a backlog of 0 and never accepts.
        listener = platform::TcpListener::listen (*ownAddress, port, behaviour == HttpBehaviour::ignoreConnections ? 0 : 16);
        ok = listener.isOpen();

        // With a queue of one, a single connection that is never taken fills it: later attempts wait.
        for (int i = 0; ok && behaviour == HttpBehaviour::ignoreConnections && i < 2; ++i)
        {
            // Two connections are attempted, each with a 100 ms timeout; their results are not
            // checked.
            fillers.push_back (platform::TcpSocket::create());
            fillers.back().connect (*ownAddress, listener.localPort(), 100ms, {});
        } });

    if (ok)
        boundHttpPort = listener.localPort();

    return ok;
}

void UnitSimulator::serveHttp (std::stop_token stop)
{
    const platform::ShouldStop shouldStop = [&stop]
    { return stop.stop_requested(); };

    while (! stop.stop_requested())
    {
        platform::TcpSocket connection;
        {
            // Only the listener's own lock is held while waiting, so the other threads carry on.
            const std::scoped_lock lock (listenerMutex);
            // The 20 ms accept timeout releases the lock often, letting openHttp get in. While the
            // listener is closed or ignoring, nothing is accepted.
            if (sockets->listener.isOpen() && ! ignoring.load())
                connection = sockets->listener.accept (20ms, shouldStop);
        }

        // Connections are served one at a time on this thread, so a split or stalled reply delays
        // the next accept.
        if (connection.isOpen())
            serveConnection (std::move (connection), stop);
        else
            std::this_thread::sleep_for (2ms); // lets a change of behaviour take the listener
    }
}

void UnitSimulator::serveConnection (platform::TcpSocket connection, const std::stop_token& stop)
{
    const platform::ShouldStop shouldStop = [&stop]
    { return stop.stop_requested(); };
    connection.setNoDelay();

    std::string request;
    std::array<char, 2048> buffer {};
    // Reading stops at the blank line ending the headers, at 64 KiB, at the shared 2 s deadline,
    // or on any result other than done. In each case the bytes gathered so far are used.
    const auto deadline = std::chrono::steady_clock::now() + 2s;

    while (request.find ("\r\n\r\n") == std::string::npos && request.size() < 65536)
    {
        const auto got = connection.receive (buffer.data(), buffer.size(), deadline, shouldStop);
        if (got.result != platform::IoResult::done)
            break;

        request.append (buffer.data(), got.size);
    }

    const auto page = pageOf (request);
    HttpBehaviour behaviour;
    {
        const std::scoped_lock lock (mutex);
        if (! request.empty()) // a reachability test connects and closes without a byte
        {
            seenRaw.push_back (request);
            seenPages.push_back (page);
        }
        // Updated even for empty connections; this address becomes the state target unless an
        // override is set.
        lastClient = connection.peerAddress();
        behaviour = httpBehaviour;
    }

    // Knob values are applied before the behaviour is checked, so they take effect even when the
    // reply stalls.
    if (page.rfind ("/knob?", 0) == 0)
        applyKnobRequest (page);

    if (behaviour == HttpBehaviour::stall)
    {
        const std::scoped_lock lock (mutex);
        sockets->stalled.push_back (std::move (connection)); // closed when the unit stops
        return;
    }

    const auto reply = replyFor (page);

    if (behaviour == HttpBehaviour::splitReply && reply.size() > 1)
    {
        // Splits right after the header block, or at half the reply if there is none. The cap at
        // size - 1 keeps the second part non-empty. For the 404 reply, for instance, the headers
        // go first and the error text follows after the gap.
        const auto half = std::min (reply.find ("\r\n\r\n") != std::string::npos ? reply.find ("\r\n\r\n") + 4 : reply.size() / 2, reply.size() - 1);
        connection.sendAll (std::string_view (reply).substr (0, half), 2s, shouldStop);
        std::this_thread::sleep_for (splitReplyGap);
        connection.sendAll (std::string_view (reply).substr (half), 2s, shouldStop);
    }
    else
    {
        connection.sendAll (reply, 2s, shouldStop);
    }
}

// Priority order: the first matching page override, then notFound behaviour, then the built-in
// pages, and otherwise 404. An override therefore wins even under notFound.
std::string UnitSimulator::replyFor (const std::string& page) const
{
    const std::scoped_lock lock (mutex);

    for (const auto& [overridden, reply] : pageOverrides)
        if (overridden == page)
            return reply;

    if (httpBehaviour == HttpBehaviour::notFound)
        return notFoundReply;

    if (page == "/dinfo")
        return std::string (okHeader) + "{SNR: \"" + settings.serial + "\", mac: \"" + settings.mac + "\", FWVer: \"" + settings.firmware
               + "\", dname: \"" + settings.name + "\", model: \"LUMORARC\", vendor: \"Quellmar\", hwrev: \"2\", build: \"2026-03-01\"}";

    if (page == "/info")
    {
        auto message = composeState();
        // For example "...,\"meter\": 0}" becomes "...,\"meter\": 0, \"port\": <statePort>}".
        message.pop_back(); // the closing brace: the port goes behind the meter
        return std::string (okHeader) + message + ", \"port\": " + std::to_string (settings.statePort) + "}";
    }

    if (page.rfind ("/knob?", 0) == 0)
        return std::string (okHeader) + "OK";

    return notFoundReply;
}

void UnitSimulator::applyKnobRequest (const std::string& page)
{
    // Parsed without the lock, then applied under it. Unlike turn, this never sets the changed
    // mark.
    const auto pairs = parseKnobRequest (page);

    const std::scoped_lock lock (mutex);
    for (const auto& [control, value] : pairs)
        rows[static_cast<size_t> (control)].value = value;
}

// Drops the "/knob?" prefix, splits the rest on '/', and reads the parts as alternating
// control/value pairs by position. "/knob?3/100/-1/5/7" gives (3,100); (-1,5) is dropped as an
// invalid control, and the unpaired "7" is ignored. An empty part, as from "//", fails to parse
// and drops its pair.
std::vector<std::pair<int, int>> parseKnobRequest (std::string_view page)
{
    std::string_view rest (page);
    rest.remove_prefix (std::min (rest.size(), std::string_view ("/knob?").size()));

    std::vector<std::string_view> parts;
    while (! rest.empty())
    {
        const auto slash = rest.find ('/');
        parts.push_back (rest.substr (0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr (slash + 1);
    }

    std::vector<std::pair<int, int>> pairs;
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
    {
        const auto control = readNumber (parts[i]);
        const auto value = readNumber (parts[i + 1]);

        if (control && value && isValidControl (*control))
            pairs.emplace_back (*control, *value);
    }
    return pairs;
}

void UnitSimulator::serveDiscovery (std::stop_token stop)
{
    const platform::ShouldStop shouldStop = [&stop]
    { return stop.stop_requested(); };
    std::array<char, 512> buffer {};

    while (! stop.stop_requested())
    {
        const auto got = sockets->discovery.receiveFrom (buffer.data(), buffer.size(), 50ms, shouldStop);
        // Only the exact search text is answered. The 50 ms timeout lets the loop check for stop
        // regularly.
        if (got.result != platform::IoResult::done || std::string_view (buffer.data(), got.size) != "Ciao Mac ist hier")
            continue;

        // Counted even while silent.
        ++discoveryCount;
        std::string answer;
        {
            const std::scoped_lock lock (mutex);
            if (silent)
                continue;

            answer = discoveryAnswerOverride.value_or ("{\"device\": \"" + settings.serial + "\", \"name\": \"" + settings.name + "\"}");
        }

        // Answers go to the configured answer port, or back to the sender's own port when that is
        // 0.
        sockets->answers.sendTo (answer, got.sender, settings.answerPort != 0 ? settings.answerPort : got.senderPort);
    }
}

void UnitSimulator::sendState (std::stop_token stop)
{
    // The local mutex and condition variable only make an interruptible sleep. The stop token
    // wakes the wait early, and the always-false predicate makes it last the full period
    // otherwise.
    std::mutex pauseMutex;
    std::condition_variable_any pause;

    while (! stop.stop_requested())
    {
        std::optional<platform::Ipv4Address> target;
        std::string datagram;
        {
            const std::scoped_lock lock (mutex);
            // An override is parsed each round; if it does not parse, nothing is sent, with no
            // fallback to lastClient.
            target = stateTargetOverride ? platform::parseIpv4 (*stateTargetOverride) : lastClient;
            if (! silent && target)
            {
                datagram = stateDatagramOverride.value_or (composeState());
                // Truncated to at most 2047 bytes.
                datagram.resize (std::min<size_t> (datagram.size(), 2047));

                // Marks count down once per round that is not silent and has a target, even when a
                // datagram override replaces the text. With changedMarkMessages 3, turn sets
                // markLeft to 3 and three messages carry changed 1 before it is cleared.
                for (size_t control = 0; control < rows.size(); ++control)
                    if (markLeft[control] > 0 && --markLeft[control] == 0)
                        rows[control].changed = 0;
            }
        }

        // Counted only when the send succeeds.
        if (! datagram.empty() && sockets->state.sendTo (datagram, *target, settings.statePort))
            ++stateCount;

        std::unique_lock pauseLock (pauseMutex);
        pause.wait_for (pauseLock, stop, settings.statePeriod, []
                        { return false; });
    }
}

void UnitSimulator::setRow (int control, const Row& row)
{
    const std::scoped_lock lock (mutex);
    // Invalid controls are ignored. markLeft is left untouched, so a pending countdown can still
    // clear the new row's changed flag.
    if (isValidControl (control))
        rows[static_cast<size_t> (control)] = row;
}

Row UnitSimulator::getRow (int control) const
{
    const std::scoped_lock lock (mutex);
    return isValidControl (control) ? rows[static_cast<size_t> (control)] : Row {};
}

void UnitSimulator::turn (int control, int value)
{
    const std::scoped_lock lock (mutex);
    if (! isValidControl (control))
        return;

    rows[static_cast<size_t> (control)].value = value;
    rows[static_cast<size_t> (control)].changed = 1;
    // A setting of 0 or less still marks at least one message.
    markLeft[static_cast<size_t> (control)] = std::max (settings.changedMarkMessages, 1);
}

void UnitSimulator::setMeter (int newMeter)
{
    const std::scoped_lock lock (mutex);
    meter = newMeter;
}

std::string UnitSimulator::stateMessage() const
{
    const std::scoped_lock lock (mutex);
    return composeState();
}

// The caller must hold `mutex`. Each row is written as five numbers in the order value, maximum,
// minimum, fourth, changed, followed by the meter.
std::string UnitSimulator::composeState() const
{
    std::string text = "{\"state\":[";

    for (size_t control = 0; control < rows.size(); ++control)
    {
        const auto& row = rows[control];
        text += (control == 0 ? "[" : ",[") + std::to_string (row.value) + ", " + std::to_string (row.maximum) + ", "
                + std::to_string (row.minimum) + ", " + std::to_string (row.fourth) + ", " + std::to_string (row.changed) + "]";
    }

    return text + "],\"meter\": " + std::to_string (meter) + "}";
}

// Usable only after start has created the sockets; the result of openHttp is dropped.
void UnitSimulator::setHttpBehaviour (HttpBehaviour behaviour) { openHttp (behaviour); }

void UnitSimulator::setSilent (bool shouldBeSilent)
{
    const std::scoped_lock lock (mutex);
    silent = shouldBeSilent;
}

void UnitSimulator::setPageOverride (const std::string& page, std::optional<std::string> reply)
{
    const std::scoped_lock lock (mutex);
    // Any existing override for the page is removed first; passing nullopt only removes it.
    pageOverrides.erase (std::remove_if (pageOverrides.begin(), pageOverrides.end(), [&page] (const auto& entry)
                                         { return entry.first == page; }),
                         pageOverrides.end());

    if (reply)
        pageOverrides.emplace_back (page, std::move (*reply));
}

void UnitSimulator::setDiscoveryAnswer (std::optional<std::string> answer)
{
    const std::scoped_lock lock (mutex);
    discoveryAnswerOverride = std::move (answer);
}

void UnitSimulator::setStateDatagram (std::optional<std::string> datagram)
{
    const std::scoped_lock lock (mutex);
    stateDatagramOverride = std::move (datagram);
}

void UnitSimulator::setStateTarget (std::optional<std::string> address)
{
    const std::scoped_lock lock (mutex);
    stateTargetOverride = std::move (address);
}

std::vector<std::string> UnitSimulator::requests() const
{
    const std::scoped_lock lock (mutex);
    return seenPages;
}

std::vector<std::string> UnitSimulator::knobRequests() const
{
    const std::scoped_lock lock (mutex);
    std::vector<std::string> knobs;
    // Filters the logged pages, so connections that sent no bytes never appear here.
    std::copy_if (seenPages.begin(), seenPages.end(), std::back_inserter (knobs), [] (const auto& page)
                  { return page.rfind ("/knob?", 0) == 0; });
    return knobs;
}

std::vector<std::string> UnitSimulator::rawRequests() const
{
    const std::scoped_lock lock (mutex);
    // Holds the full request text, headers included, for non-GET requests too.
    return seenRaw;
}
}
