/*
 * Sends an instance's page requests to its unit link one at a time, in the order they were queued.
 * send appends to the waiting deque under the mutex and starts one worker only when none is
 * already sending. That worker, sendAll, drains the deque and clears the sending flag in the same
 * locked step that finds it empty. request wraps send and blocks on a shared outcome. dropWaiting
 * answers every queued request with an empty reply.
 */
#include "UnitRequestSender.h"

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <memory>
#include <utility>

UnitRequestSender::UnitRequestSender (Workers& instanceWorkers, UnitLink& unitLink)
    : workers (instanceWorkers)
    , link (&unitLink)
{
}

void UnitRequestSender::send (std::string page, bool wholeReplyInOneRecv, Done done, Started started)
{
    bool startSender = false;
    {
        const std::scoped_lock lock (mutex);
        waiting.push_back ({ std::move (page), wholeReplyInOneRecv, std::move (started), std::move (done) });
        // exchange returns the old flag, so only the caller that turns it from false to true
        // starts a worker; a second send while one runs just queues.
        startSender = ! std::exchange (sending, true);
    }

    // One worker sends everything queued and ends when nothing is left.
    if (startSender && ! workers.startReusing ([this] (std::stop_token stop)
                                               { sendAll (stop); }))
        dropWaiting();
}

UnitRequestSender::Reply UnitRequestSender::request (std::string page, bool wholeReplyInOneRecv, std::stop_token stop, Started started)
{
    struct Outcome
    {
        std::mutex mutex;
        std::condition_variable_any arrived;
        bool done = false;
        Reply reply;
    };

    // Shared ownership keeps the outcome alive for the done callback even after a stop has made
    // this call return.
    const auto outcome = std::make_shared<Outcome>();
    send (
        std::move (page),
        wholeReplyInOneRecv,
        [outcome] (const Reply& reply)
        {
            const std::scoped_lock lock (outcome->mutex);
            outcome->reply = reply;
            outcome->done = true;
            outcome->arrived.notify_all();
        },
        std::move (started));

    std::unique_lock lock (outcome->mutex);
    outcome->arrived.wait (lock, stop, [&outcome]
                           { return outcome->done; });
    // A stop can end the wait before done ran; the caller then gets an empty reply.
    return outcome->done ? outcome->reply : Reply();
}

void UnitRequestSender::sendAll (std::stop_token stop)
{
    for (;;)
    {
        Request next;
        UnitLink* target = nullptr;
        {
            const std::scoped_lock lock (mutex);
            if (stop.stop_requested())
                break;

            // Ends in the same step as it finds nothing left, so a request queued now starts another.
            if (waiting.empty())
            {
                sending = false;
                return;
            }

            // The request is taken under the lock but sent outside it, so send can keep queueing
            // while the unit answers.
            next = std::move (waiting.front());
            waiting.pop_front();
            target = link;
        }

        if (next.started)
            next.started();

        const auto reply = target->requestPage (next.page, next.wholeReplyInOneRecv, stop);

        if (next.done)
            next.done (reply);
    }

    // Reached only through a stop; what is still queued is answered empty.
    dropWaiting();
}

void UnitRequestSender::dropWaiting()
{
    // The instance is shutting down or no worker could be started: whoever waits learns it now.
    std::deque<Request> dropped;
    {
        const std::scoped_lock lock (mutex);
        // Callbacks run after the lock is released, so a done that calls send again does not block
        // on this mutex.
        dropped.swap (waiting);
        sending = false;
    }

    for (auto& request : dropped)
        if (request.done)
            request.done (Reply());
}

bool UnitRequestSender::isBusy() const
{
    const std::scoped_lock lock (mutex);
    return sending || ! waiting.empty();
}

void UnitRequestSender::setLink (UnitLink& unitLink)
{
    const std::scoped_lock lock (mutex);
    jassert (! sending && waiting.empty());
    link = &unitLink;
}
