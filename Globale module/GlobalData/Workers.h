#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

/** The one owner of an instance's worker threads. Every job runs on a thread of its own that is
    tracked here; stop() asks all of them to end through their stop token and waits for them, so no
    thread outlives what it uses. Jobs must end soon after a stop is requested. */
class Workers
{
public:
    Workers();
    ~Workers();

    /** Starts a job. False, and nothing runs, when the workers are stopping or no thread can be made. */
    bool start (std::function<void (std::stop_token)> job);

    /** Asks every job to stop and waits until all have ended. Later starts are refused. */
    void stop();

    /** Joins the jobs that have ended, so finished threads do not pile up. */
    void reapFinished();

    /** Jobs that have not ended yet. */
    int running() const;

    bool isStopping() const noexcept { return stopSource.stop_requested(); }

private:
    struct Worker
    {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    mutable std::mutex mutex;
    std::vector<Worker> workers;
    std::stop_source stopSource;

    Workers (const Workers&) = delete;
    Workers& operator= (const Workers&) = delete;
};
