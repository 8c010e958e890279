#pragma once

#include "StatePort.h"
#include "platform/Sockets.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

class GlobalData;

/** Finds the units of this product by a UDP broadcast on every network adapter's IPv4 interface,
    and receives the chosen unit's state datagrams. One discovery runs at a time in the process;
    a second one waits for the first to end. Every wait is bounded and ends when the caller's stop
    token fires or the instance is shutting down. */
class Broadcast
{
public:
    using Milliseconds = std::chrono::milliseconds;

    static constexpr int listSize = 10; // entries 1..9 are used
    static constexpr int maxAnswers = listSize - 1;
    static constexpr std::size_t answerBufferSize = 512;
    static constexpr std::size_t stateBufferSize = 2048;

    struct Timing
    {
        std::uint16_t localPort = 4028; // discovery is sent from and answered to this port
        std::uint16_t unitPort = 4029; // the units listen here
        Milliseconds listenWindow { 1000 }; // an interface is left this long after its last answer
        Milliseconds interfaceLimit { 5000 }; // and never listened to longer than this
        Milliseconds stateWait { 50 }; // one state receive
        Milliseconds turnWait { 30000 }; // longest wait for another discovery to end
    };

    /** The accepted answers of one discovery, entries 1 .. count in the order they came. */
    struct DiscoveryResult
    {
        int count = 0;
        std::array<juce::String, listSize> names;
        std::array<std::string, listSize> ips;
        std::string lastHitIp;
    };

    Broadcast (std::string expectedName, GlobalData* globalData);
    ~Broadcast();

    /** Discovers on every interface that belongs to a network adapter and hands the caller the
        answers of this very discovery, whatever other discoveries of the object run before or after
        it. A discovery that does not get its turn within the turn wait finds nothing. The answers
        also go to the object's lists and GlobalData as they come; both start empty for each
        discovery (GlobalData::clearDiscoveryAnswers). */
    DiscoveryResult discover (std::stop_token stop = {});

    /** discover(), for callers that only look at the object's lists and GlobalData. Always 1. */
    int BroadcastToAllInterfaces (std::stop_token stop = {});

    /** Discovers on one interface, adding to the object's lists. 1 listening ended after answers
        (of this or an earlier interface of the same discovery); -6 no answer, or none accepted
        while the count is 0; -5 a receive error; 10 the discovery socket could not be set up. */
    int BroadcastOnInterface (platform::Ipv4Address broadcastAddress, std::stop_token stop = {});

    /** The text of one state datagram from the unit's address (GlobalData::deviceIp) on
        GlobalData::devicePort, or an empty text after the state wait, an error or a stranger's datagram. */
    std::string ReceiveFromDevice (std::stop_token stop = {});

    /** The same receive without a thread of the caller's waiting: onState gets the text, or an
        empty one after the state wait, on the thread that receives for every instance on the port
        (at once on the calling thread when the port cannot be had). onState must not wait. One
        such receive at a time per object. */
    void listenForDeviceState (StatePort::OnState onState);

    /** Ends an open listenForDeviceState: its onState is neither called nor running afterwards. */
    void stopListening();

    /** Why no state datagram may reach this process on the unit's port, as far as its receive
        there can tell (StatePort::silenceCause); nothing arrives while the port was never opened. */
    StateSilence stateSilence() const;

    /** The port the unit's state is taken on (GlobalData::devicePort), 0 for none. */
    int statePortNumber() const;

    /** The answers of the latest discovery, entries 1 .. count, as one consistent copy. Entries
        behind the count are empty: every discovery starts from empty lists. */
    DiscoveryResult latestAnswers() const;

    /** Puts one discovery's answers into the lists, as if it had just run. */
    void setAnswers (const DiscoveryResult& answers);

    int getCount() const noexcept { return count.load(); }
    std::string getLastHitIp() const;
    juce::String getName (int index) const;
    std::string getIp (int index) const;
    void setName (int index, const juce::String& name);
    void setIp (int index, const std::string& address);

    void setTiming (const Timing& newTiming) noexcept { timing = newTiming; }
    const Timing& getTiming() const noexcept { return timing; }

private:
    platform::ShouldStop makeShouldStop (const std::stop_token& stop) const;
    int listenOnInterface (platform::Ipv4Address broadcastAddress, const std::stop_token& stop, DiscoveryResult& result);
    void takeAnswer (std::string_view datagram, platform::Ipv4Address sender, DiscoveryResult& result);

    mutable std::mutex listMutex; // guards names, lastHitIp, ips and count: the latest discovery's answers
    std::array<juce::String, listSize> names;
    GlobalData* const globalData;
    const std::string expectedName;
    std::string lastHitIp;
    std::array<std::string, listSize> ips;
    std::atomic<int> count { 0 };

    Timing timing;

    /** The process's receive on GlobalData::devicePort, kept while this object uses that port. */
    std::shared_ptr<StatePort> statePortInUse();

    mutable std::mutex stateMutex; // guards statePort and the open listen
    std::shared_ptr<StatePort> statePort;
    std::shared_ptr<StatePort> listenPort;
    StatePort::ListenId listenId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Broadcast)
};
