#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

/** The one owner of an instance's worker threads. Every job runs on a thread of its own that is
    tracked here; stop() asks all of them to end through their stop token and waits for them, so no
    thread outlives what it uses. Jobs must end soon after a stop is requested.

    The jobs that come again and again (a receive per datagram, the requests to the unit) start
    with startReusing: their thread waits a while for the next such job before it ends, so they do
    not each pay for a new thread. Every other job has a thread that ends with it, which hands what
    the job allocated back with the thread. */
class Workers
{
public:
    /** How long a thread without a job waits for one before it ends. */
    static constexpr std::chrono::milliseconds defaultIdleLifetime { 2000 };

    explicit Workers (std::chrono::milliseconds idleLifetime = defaultIdleLifetime);
    ~Workers();

    /** Starts a job on a thread that ends with it. False, and nothing runs, when the workers are
        stopping or no thread can be made. */
    bool start (std::function<void (std::stop_token)> job);

    /** The same on a waiting thread of an earlier startReusing job, or a new one that waits for the
        next such job when this one has ended. */
    bool startReusing (std::function<void (std::stop_token)> job);

    /** Asks every job to stop and waits until all have ended. Later starts are refused. */
    void stop();

    /** Joins the threads that have ended, so finished threads do not pile up. */
    void reapFinished();

    /** Jobs that have not ended yet. */
    int running() const;

    /** Threads that exist, with a job or waiting for one. */
    int threads() const;

private:
    struct Worker
    {
        std::function<void (std::stop_token)> job; // handed over under the lock
        bool busy = true; // a job was handed over and has not ended
        bool reusable = false; // waits for the next job once this one has ended
        bool ended = false; // the thread has left its loop
        std::condition_variable_any wake;
        std::jthread thread;
    };

    bool startOn (std::function<void (std::stop_token)> job, bool reusable);
    void serve (Worker& worker, std::stop_token stop);

    const std::chrono::milliseconds idleLifetime;
    mutable std::mutex mutex;
    std::vector<std::unique_ptr<Worker>> workers;
    std::stop_source stopSource;

    Workers (const Workers&) = delete;
    Workers& operator= (const Workers&) = delete;
};
