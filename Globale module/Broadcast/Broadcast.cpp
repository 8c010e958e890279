#include "Broadcast.h"

#include "DiscoveryAnswer.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/Load&Safe/WriteLog.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <utility>

namespace
{
/** Only one discovery at a time in the process: two would fight over the discovery port and
    reset each other's results. */
class DiscoveryTurn
{
public:
    static DiscoveryTurn& get()
    {
        static DiscoveryTurn turn;
        return turn;
    }

    /** Waits in slices for the turn; false after the deadline or when asked to stop. */
    bool take (std::chrono::steady_clock::time_point deadline, const platform::ShouldStop& shouldStop)
    {
        std::unique_lock lock (mutex);

        while (busy)
        {
            if (shouldStop() || std::chrono::steady_clock::now() >= deadline)
                return false;

            changed.wait_for (lock, platform::waitSlice);
        }

        busy = true;
        return true;
    }

    void give()
    {
        {
            const std::scoped_lock lock (mutex);
            busy = false;
        }

        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool busy = false;
};

juce::String answerText (std::string_view bytes)
{
    if (juce::CharPointer_UTF8::isValidString (bytes.data(), static_cast<int> (bytes.size())))
        return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));

    juce::String text; // not UTF-8: keep each byte as a character of its own
    for (const auto byte : bytes)
        text += juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (byte)));

    return text;
}

bool isValidIndex (int index) noexcept { return index >= 0 && index < Broadcast::listSize; }
}

Broadcast::Broadcast (std::string expectedNameToUse, GlobalData* globalDataToUse)
    : globalData (globalDataToUse), expectedName (std::move (expectedNameToUse))
{
}

Broadcast::~Broadcast()
{
    stopListening();
}

platform::ShouldStop Broadcast::makeShouldStop (const std::stop_token& stop) const
{
    return [stop, data = globalData]
    { return stop.stop_requested() || (data != nullptr && data->pleaseExit.load()); };
}

Broadcast::DiscoveryResult Broadcast::discover (std::stop_token stop)
{
    WriteLog (1, "Start Broadcast To All Interfaces", __FILE__, __LINE__, "Pellido");

    if (globalData != nullptr)
        globalData->broadcastRunning = true;

    DiscoveryResult result;

    // Each discovery starts from empty lists, also one that gets no turn and so finds nothing: an
    // entry an earlier discovery left behind would pair its address with a later unit's name.
    const bool turnTaken = DiscoveryTurn::get().take (std::chrono::steady_clock::now() + timing.turnWait, makeShouldStop (stop));
    setAnswers ({});
    if (globalData != nullptr)
        globalData->clearDiscoveryAnswers();

    if (turnTaken)
    {
        for (const auto target : DiscoveryAnswer::broadcastTargets (platform::ipv4Interfaces()))
        {
            if (makeShouldStop (stop)())
                break;

            listenOnInterface (target, stop, result);
        }

        DiscoveryTurn::get().give();
    }

    WriteLog (1, "Ended Broadcast To All Interfaces", __FILE__, __LINE__, "Pellido");

    if (globalData != nullptr)
        globalData->broadcastRunning = false;

    return result;
}

int Broadcast::BroadcastToAllInterfaces (std::stop_token stop)
{
    discover (stop);
    return 1;
}

int Broadcast::BroadcastOnInterface (platform::Ipv4Address broadcastAddress, std::stop_token stop)
{
    // Adds to the answers the object holds, as one step of a discovery made by hand.
    DiscoveryResult result;
    {
        const std::scoped_lock lock (listMutex);
        result.count = count.load();
        result.names = names;
        result.ips = ips;
        result.lastHitIp = lastHitIp;
    }

    return listenOnInterface (broadcastAddress, stop, result);
}

int Broadcast::listenOnInterface (platform::Ipv4Address broadcastAddress, const std::stop_token& stop, DiscoveryResult& result)
{
    auto socket = platform::UdpSocket::create();

    if (! socket.setBroadcast (true) || ! socket.bind (0, timing.localPort))
        return 10;

    socket.sendTo (DiscoveryAnswer::request, broadcastAddress, timing.unitPort);

    const auto shouldStop = makeShouldStop (stop);
    const auto interfaceEnd = std::chrono::steady_clock::now() + timing.interfaceLimit;
    std::array<char, answerBufferSize> buffer {};
    bool anyDatagram = false;

    for (;;)
    {
        const auto left = std::chrono::duration_cast<Milliseconds> (interfaceEnd - std::chrono::steady_clock::now());
        const auto received = socket.receiveFrom (buffer.data(), buffer.size(), std::min (timing.listenWindow, left), shouldStop);

        if (received.result == platform::IoResult::failed)
            return -5;

        if (received.result != platform::IoResult::done)
            return anyDatagram && result.count > 0 ? 1 : -6;

        anyDatagram = true;
        takeAnswer (std::string_view (buffer.data(), received.size), received.sender, result);
    }
}

void Broadcast::takeAnswer (std::string_view datagram, platform::Ipv4Address sender, DiscoveryResult& result)
{
    const auto answer = DiscoveryAnswer::parse (datagram, expectedName);
    if (! answer.accepted)
        return;

    const auto known = result.count;
    const auto name = answerText (answer.name);

    // A unit that answered before keeps its slot; its repeated answer writes nothing, so no slot
    // ever holds one unit's name beside another's address.
    for (int index = known; index >= 1; --index)
        if (result.names[static_cast<size_t> (index)] == name)
            return;

    // The lists hold nine units; a tenth one is left out.
    if (known >= maxAnswers)
        return;

    const auto address = platform::formatIpv4 (sender);
    const auto slot = static_cast<size_t> (known + 1);
    result.names[slot] = name;
    result.ips[slot] = address;
    result.lastHitIp = address;
    result.count = known + 1;

    {
        const std::scoped_lock lock (listMutex);
        names[slot] = name;
        ips[slot] = address;
        lastHitIp = address;
        count = known + 1;
    }

    if (globalData != nullptr)
    {
        globalData->SetFoundName (known + 1, address);
        globalData->answerCount = known + 1;
    }
}

std::shared_ptr<StatePort> Broadcast::statePortInUse()
{
    const auto port = globalData->devicePort.load();
    if (port <= 0 || port > 65535)
        return nullptr;

    // Held until the unit's port changes or the object goes: the process keeps one receive per
    // port for all its instances, and a receive per call would bind and close it each time.
    const std::scoped_lock lock (stateMutex);
    if (statePort == nullptr || statePort->getPort() != port)
        statePort = StatePort::forPort (static_cast<std::uint16_t> (port));
    return statePort;
}

std::string Broadcast::ReceiveFromDevice (std::stop_token stop)
{
    if (globalData == nullptr)
        return {};

    // Without a unit's address no datagram can be the unit's: the port is not even opened.
    const auto unit = platform::parseIpv4 (globalData->deviceIp.get());
    const auto port = unit.has_value() ? statePortInUse() : nullptr;
    if (port == nullptr)
        return {};

    struct Answer
    {
        std::mutex mutex;
        std::condition_variable arrived;
        std::optional<std::string> text;
    };
    const auto answer = std::make_shared<Answer>();

    // Another unit that streams its state to this host is skipped within the same wait: only the
    // unit's own datagram, or the end of the wait, answers.
    const auto id = port->listen (*unit, std::chrono::steady_clock::now() + timing.stateWait, [answer] (std::string text)
                                  {
                                      const std::scoped_lock lock (answer->mutex);
                                      answer->text = std::move (text);
                                      answer->arrived.notify_all(); });

    const auto shouldStop = makeShouldStop (stop);
    std::unique_lock lock (answer->mutex);
    while (! answer->text.has_value())
    {
        if (shouldStop())
        {
            lock.unlock();
            port->cancel (id);
            return {};
        }
        answer->arrived.wait_for (lock, platform::waitSlice);
    }
    return std::move (*answer->text);
}

void Broadcast::listenForDeviceState (StatePort::OnState onState)
{
    const auto unit = globalData != nullptr ? platform::parseIpv4 (globalData->deviceIp.get()) : std::nullopt;
    const auto port = unit.has_value() ? statePortInUse() : nullptr;
    if (port == nullptr)
    {
        onState ({});
        return;
    }

    const std::scoped_lock lock (stateMutex);
    listenPort = port;
    listenId = port->listen (*unit, std::chrono::steady_clock::now() + timing.stateWait, std::move (onState));
}

void Broadcast::stopListening()
{
    std::shared_ptr<StatePort> port;
    StatePort::ListenId id = 0;
    {
        const std::scoped_lock lock (stateMutex);
        port = std::exchange (listenPort, nullptr);
        id = std::exchange (listenId, 0);
    }

    if (port != nullptr)
        port->cancel (id);
}

StateSilence Broadcast::stateSilence() const
{
    const std::scoped_lock lock (stateMutex);
    return statePort != nullptr ? statePort->silenceCause() : StateSilence::nothingArrives;
}

int Broadcast::statePortNumber() const
{
    return globalData != nullptr ? globalData->devicePort.load() : 0;
}

Broadcast::DiscoveryResult Broadcast::latestAnswers() const
{
    const std::scoped_lock lock (listMutex);
    DiscoveryResult answers;
    answers.count = count.load();
    answers.names = names;
    answers.ips = ips;
    answers.lastHitIp = lastHitIp;
    return answers;
}

void Broadcast::setAnswers (const DiscoveryResult& answers)
{
    const std::scoped_lock lock (listMutex);
    names = answers.names;
    ips = answers.ips;
    lastHitIp = answers.lastHitIp;
    count = std::clamp (answers.count, 0, maxAnswers);
}

std::string Broadcast::getLastHitIp() const
{
    const std::scoped_lock lock (listMutex);
    return lastHitIp;
}

juce::String Broadcast::getName (int index) const
{
    const std::scoped_lock lock (listMutex);
    return isValidIndex (index) ? names[static_cast<size_t> (index)] : juce::String();
}

std::string Broadcast::getIp (int index) const
{
    const std::scoped_lock lock (listMutex);
    return isValidIndex (index) ? ips[static_cast<size_t> (index)] : std::string();
}

void Broadcast::setName (int index, const juce::String& name)
{
    const std::scoped_lock lock (listMutex);
    if (isValidIndex (index))
        names[static_cast<size_t> (index)] = name;
}

void Broadcast::setIp (int index, const std::string& address)
{
    const std::scoped_lock lock (listMutex);
    if (isValidIndex (index))
        ips[static_cast<size_t> (index)] = address;
}
