#pragma once

#include "Globale module/GlobalData/Guarded.h"
#include "platform/Sockets.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>

class GlobalData;
class ProductDesignBase;
class SafeAndLoad;

/** The instance's HTTP client of the unit. Every request opens its own TCP connection to port 80,
    sends one GET, reads the reply and closes. Each wait is bounded by the limits below and ends
    early when the caller's stop token fires or the instance is shutting down. The unit's address
    and the last reply are shared between threads; FetchSite hands a caller its own reply. */
class TCPIP
{
public:
    using Milliseconds = std::chrono::milliseconds;

    struct Limits
    {
        Milliseconds connect { 5000 }; // a request's connect
        Milliseconds send { 5000 };
        Milliseconds firstReply { 5000 }; // one-receive mode: until the first bytes
        Milliseconds wholeReply { 10000 }; // until-close mode: until the unit closes
        Milliseconds reachability { 5000 }; // CheckConnection
        std::size_t maxReplySize = 524287; // until-close mode reads no more than this
    };

    /** The reply of one request: result as GetSite gives it, the reply only when it is 1. */
    struct SiteAnswer
    {
        int result = 0;
        std::string reply;
    };

    static constexpr std::uint16_t unitPort = 80;
    static constexpr std::size_t chunkSize = 524287;

    TCPIP (SafeAndLoad* safeAndLoad, GlobalData* globalData, const ProductDesignBase* productDesign);

    /** Requests page from the unit and keeps the reply as the last answer. 1 on success;
        -3 empty page, -5 no socket, -6 no connection (also for an empty or malformed address),
        -7 sending failed, -8 nothing or an error received. A failure keeps the last answer. */
    int GetSite (std::string page, bool wholeReplyInOneRecv, std::stop_token stop = {});

    /** GetSite that also hands back this request's own reply, whatever other threads request. */
    SiteAnswer FetchSite (std::string page, bool wholeReplyInOneRecv, std::stop_token stop = {});

    std::string GetLastAnswer() const;

    /** Stores the unit's address: writes "IP.txt", entry 1 of the used addresses and then ip,
        each step only while the instance is not shutting down. */
    void SetIP (std::string address);

    std::string GetIP() const;

    /** 1 when port 80 of ip accepts a connection within the reachability limit, 0 when not (also
        for an empty or malformed address), -1 when no socket could be made. Sends nothing. */
    int CheckConnection (std::stop_token stop = {});

    /** Sends length bytes. 1 all sent; -1 empty request; -2 negative length; -3 sending failed. */
    int SendAll (platform::TcpSocket& socket, const char* data, int length, const platform::ShouldStop& shouldStop);

    /** Reads until the unit closes. 0 when it closed; -1 on an error, a time-out, a stop or a reply
        beyond the size limit. */
    int GetLine (platform::TcpSocket& socket, std::string& reply, const platform::ShouldStop& shouldStop);

    /** One receive. 1 when it delivered data; -1 otherwise. */
    int ReceiveChunk (platform::TcpSocket& socket, std::string& reply, const platform::ShouldStop& shouldStop);

    /** For tests and tools that play the unit on another port or need shorter waits. */
    void setPort (std::uint16_t newPort) noexcept { port = newPort; }
    void setLimits (const Limits& newLimits) noexcept { limits = newLimits; }
    const Limits& getLimits() const noexcept { return limits; }

private:
    platform::ShouldStop makeShouldStop (const std::stop_token& stop) const;
    void log (int code, const char* utf8Message, int line) const;

    SafeAndLoad* const safeAndLoad;
    GlobalData* const globalData;
    const ProductDesignBase* const productDesign;
    Guarded<std::string> ip;
    Guarded<std::string> lastAnswer;

    std::uint16_t port = unitPort;
    Limits limits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TCPIP)
};
