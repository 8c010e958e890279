#pragma once

#include "UnitLink.h"

#include "Globale module/Helpers/Workers.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

/** Sends every request of an instance to its unit, one at a time and in the order they were handed
    over, on one of the instance's workers. A request handed over later can never reach the unit
    before an earlier one, so the unit ends at the values sent last. */
class UnitRequestSender
{
public:
    using Reply = std::optional<std::string>;

    /** Called on the sender's worker right before the request goes out. */
    using Started = std::function<void()>;

    /** Called on the sender's worker with the request's own reply, or nothing when it failed or the
        instance shut down first. */
    using Done = std::function<void (const Reply&)>;

    UnitRequestSender (Workers& workers, UnitLink& link);

    /** Queues a request behind every earlier one. */
    void send (std::string page, bool wholeReplyInOneRecv, Done done = {}, Started started = {});

    /** Queues a request and waits for its reply; for workers only. Ends early on a stop. */
    Reply request (std::string page, bool wholeReplyInOneRecv, std::stop_token stop, Started started = {});

    /** True while a request waits or is on its way. */
    bool isBusy() const;

    /** Points the sender at another link; only while it is idle. */
    void setLink (UnitLink& link);

private:
    struct Request
    {
        std::string page;
        bool wholeReplyInOneRecv = true;
        Started started;
        Done done;
    };

    void sendAll (std::stop_token stop);
    void dropWaiting();

    Workers& workers;
    mutable std::mutex mutex;
    UnitLink* link;
    std::deque<Request> waiting;
    bool sending = false;

    UnitRequestSender (const UnitRequestSender&) = delete;
    UnitRequestSender& operator= (const UnitRequestSender&) = delete;
};
