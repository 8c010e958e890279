#pragma once

#include "Globale module/GlobalData/StateSilence.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

/** What the processor asks of the connection to its unit: one HTTP page, one state datagram, and
    whether the unit still accepts connections. Every call is bounded and ends early once stop is
    requested. The processor talks to its unit only through this, so tests can play the unit. */
class UnitLink
{
public:
    virtual ~UnitLink() = default;

    /** GET of one page; the reply of this very request, or nothing when it failed. */
    virtual std::optional<std::string> requestPage (const std::string& page, bool wholeReplyInOneRecv, std::stop_token stop) = 0;

    /** The text of one state datagram from the unit, or empty after a short wait. */
    virtual std::string receiveState (std::stop_token stop) = 0;

    /** The same receive without the caller waiting for it: onState gets the text (or an empty one
        after the wait) on a thread of the link's, and must not wait itself. False when the link has
        no such receive; the caller then waits in receiveState on a thread of its own. */
    virtual bool receiveStateLater (std::function<void (std::string)>) { return false; }

    /** Ends a receive that receiveStateLater started: its onState is neither called nor running
        afterwards. */
    virtual void stopReceiving() {}

    /** True when the unit accepts a connection on its HTTP port within a few seconds. */
    virtual bool isReachable (std::stop_token stop) = 0;

    /** Why no state datagram may be arriving, as far as the link can tell, and the port they are
        awaited on (0 for none). */
    virtual StateSilence stateSilence() const { return StateSilence::nothingArrives; }
    virtual int statePort() const { return 0; }

    /** Points the link at another unit. */
    virtual void setAddress (const std::string& address) = 0;
};

/** The link of an instance that has no unit yet: every request fails at once. */
class NoUnitLink : public UnitLink
{
public:
    std::optional<std::string> requestPage (const std::string&, bool, std::stop_token) override { return std::nullopt; }
    std::string receiveState (std::stop_token) override { return {}; }
    bool isReachable (std::stop_token) override { return false; }
    void setAddress (const std::string&) override {}
};
