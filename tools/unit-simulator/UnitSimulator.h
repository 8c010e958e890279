#pragma once

#include "platform/Sockets.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace lumora::sim
{
/** How the simulated unit's web server treats a connection. */
enum class HttpBehaviour
{
    normal, // answers in one segment and closes
    splitReply, // answers in two segments 500 ms apart, then closes
    stall, // reads the request and never answers; closes only when the client does or the unit stops
    refuse, // nothing listens: connections are refused
    ignoreConnections, // a full connection queue: connection attempts wait until the client gives up
    notFound // answers every page with an error page
};

/** One front-panel control as the unit reports it. */
struct Row
{
    int value = 0;
    int maximum = 127;
    int minimum = 0;
    int fourth = 0;
    int changed = 0;
};

struct UnitConfig
{
    std::string address = "127.0.0.1"; // the web server and the state datagrams use this address
    std::string networkNamespace; // empty: the caller's namespace
    std::uint16_t httpPort = 80; // 0: any free port (see UnitSimulator::httpPort)
    std::uint16_t discoveryPort = 4029; // 0: no discovery
    std::uint16_t answerPort = 4028; // 0: answer to the sender's port
    std::uint16_t statePort = 4030; // the port "/info" names; state goes to the last web client there
    std::chrono::milliseconds statePeriod { 20 };
    int changedMarkMessages = 10; // a turned control stays marked in this many state messages
    std::string serial = "LUMORARC01";
    std::string name = "Lumora Studio";
    std::string mac = "02:00:00:00:00:01";
    std::string firmware = "1.4.017";
};

/** The pairs of control number and value of a "/knob?c/v/c/v..." page, as the unit takes them:
    each value read as a number and cut to a whole one, pairs whose control lies outside 0..13 or
    that do not read as numbers left out. */
std::vector<std::pair<int, int>> parseKnobRequest (std::string_view page);

/** A simulated unit for tests and for trying the plug-in without hardware: answers the discovery,
    serves "/dinfo", "/info" and "/knob?" (one GET per connection), applies and records knob
    requests and sends its state every statePeriod to the last web client at the port "/info"
    names. Each unit can live in its own network namespace or on its own address; several units
    may share a namespace and its discovery port. */
class UnitSimulator
{
public:
    static constexpr int rowCount = 14;

    explicit UnitSimulator (UnitConfig config);
    ~UnitSimulator();

    /** Opens the sockets and starts serving. False (and nothing runs) when one could not be opened. */
    bool start();
    void stop();

    std::uint16_t httpPort() const noexcept { return boundHttpPort.load(); }
    std::uint16_t discoveryPort() const noexcept { return boundDiscoveryPort.load(); }
    const UnitConfig& config() const noexcept { return settings; }

    // The front panel ------------------------------------------------------------------------
    void setRow (int control, const Row& row);
    Row getRow (int control) const;
    /** Turns a control on the unit: its value changes and it is marked as changed for a while. */
    void turn (int control, int value);
    void setMeter (int meter);
    /** The state message as the unit sends it now. */
    std::string stateMessage() const;

    // Behaviour ------------------------------------------------------------------------------
    void setHttpBehaviour (HttpBehaviour behaviour);
    /** A silent unit answers no discovery and sends no state. */
    void setSilent (bool silent);
    /** Replaces a page's reply (status line, headers and body) with the given bytes. */
    void setPageOverride (const std::string& page, std::optional<std::string> reply);
    /** Replaces the discovery answer; an empty optional restores the usual one. */
    void setDiscoveryAnswer (std::optional<std::string> answer);
    /** Replaces the state datagram; an empty optional restores the usual one. */
    void setStateDatagram (std::optional<std::string> datagram);
    /** Sends state to this address instead of the last web client. */
    void setStateTarget (std::optional<std::string> address);

    // What the unit saw ----------------------------------------------------------------------
    std::vector<std::string> requests() const; // every request line's page, in order
    std::vector<std::string> knobRequests() const; // the "/knob?" pages among them
    std::vector<std::string> rawRequests() const; // the request bytes as received
    int discoveryRequests() const noexcept { return discoveryCount.load(); }
    int stateDatagramsSent() const noexcept { return stateCount.load(); }

    /** The reply of a page as the unit would send it now. */
    std::string replyFor (const std::string& page) const;

    /** Applies "/knob?c/v/c/v..." to the rows: each control number and value pair, control in 0..13. */
    void applyKnobRequest (const std::string& page);

private:
    struct Sockets;

    bool openHttp (HttpBehaviour behaviour);
    void serveHttp (std::stop_token stop);
    void serveConnection (platform::TcpSocket connection, const std::stop_token& stop);
    void serveDiscovery (std::stop_token stop);
    void sendState (std::stop_token stop);
    void runInNamespace (const std::function<void()>& job) const;
    std::string composeState() const; // with the lock held

    const UnitConfig settings;
    std::optional<platform::Ipv4Address> ownAddress;

    std::mutex listenerMutex; // held while the web server waits for a connection
    std::atomic<bool> ignoring { false };

    mutable std::mutex mutex; // guards everything below up to the threads; never held while waiting
    std::array<Row, rowCount> rows {};
    std::array<int, rowCount> markLeft {};
    int meter = 0;
    HttpBehaviour httpBehaviour = HttpBehaviour::normal;
    bool silent = false;
    std::vector<std::pair<std::string, std::string>> pageOverrides;
    std::optional<std::string> discoveryAnswerOverride;
    std::optional<std::string> stateDatagramOverride;
    std::optional<std::string> stateTargetOverride;
    std::optional<platform::Ipv4Address> lastClient;
    std::vector<std::string> seenPages;
    std::vector<std::string> seenRaw;
    std::unique_ptr<Sockets> sockets;

    std::atomic<std::uint16_t> boundHttpPort { 0 };
    std::atomic<std::uint16_t> boundDiscoveryPort { 0 };
    std::atomic<int> discoveryCount { 0 };
    std::atomic<int> stateCount { 0 };

    std::vector<std::jthread> threads; // last: they end before the rest goes
};
}
