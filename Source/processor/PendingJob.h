#pragma once

#include "Globale module/Helpers/Workers.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

/** A wait that the processor's tick hands to a worker: one pass starts it, a later pass takes its
    result, so the message thread never waits for the unit. Used by the message thread only; the
    worker writes the result into a state it shares with the job. */
template <typename Result>
class PendingJob
{
public:
    /** Starts the job unless one is running or its result waits to be taken. False when no worker
        could be started. */
    bool start (Workers& workers, std::function<Result (std::stop_token)> job)
    {
        if (isRunning() || hasResult())
            return true;

        {
            const std::scoped_lock lock (state->mutex);
            state->running = true;
        }

        const auto shared = state;
        const auto started = workers.start ([shared, job = std::move (job)] (std::stop_token stop)
                                            {
                                                auto result = job (stop);
                                                const std::scoped_lock lock (shared->mutex);
                                                shared->result = std::move (result);
                                                shared->running = false; });

        if (! started)
            abandon();

        return started;
    }

    bool isRunning() const
    {
        const std::scoped_lock lock (state->mutex);
        return state->running;
    }

    bool hasResult() const
    {
        const std::scoped_lock lock (state->mutex);
        return state->result.has_value();
    }

    /** The result once the job has ended; it is taken only once. */
    std::optional<Result> take()
    {
        const std::scoped_lock lock (state->mutex);
        return std::exchange (state->result, std::nullopt);
    }

    /** Forgets a running job and its result: whatever it brings is no longer wanted. */
    void abandon() { state = std::make_shared<State>(); }

private:
    struct State
    {
        std::mutex mutex;
        bool running = false;
        std::optional<Result> result;
    };

    std::shared_ptr<State> state = std::make_shared<State>();
};
