/*
 * Runs each job on a thread tracked here. startOn gives a reusable job to an idle reusable thread
 * or lists a new Worker. serve runs jobs on that thread and, for reusable workers, waits for the
 * next. stop and reapFinished join the threads outside the mutex. Every Worker flag and job
 * hand-over changes under the one mutex.
 */
#include "Workers.h"

#include <algorithm>
#include <system_error>

Workers::Workers (std::chrono::milliseconds idleLifetimeToUse)
    : idleLifetime (idleLifetimeToUse)
{
}

Workers::~Workers()
{
    stop();
}

bool Workers::start (std::function<void (std::stop_token)> job)
{
    return startOn (std::move (job), false);
}

bool Workers::startReusing (std::function<void (std::stop_token)> job)
{
    return startOn (std::move (job), true);
}

bool Workers::startOn (std::function<void (std::stop_token)> job, bool reusable)
{
    const std::scoped_lock lock (mutex);

    // Once stop() has begun no job starts, including jobs that other jobs start while stop() is
    // joining.
    if (stopSource.stop_requested())
        return false;

    for (auto& worker : workers)
    {
        // A thread marked ended can stay listed until reapFinished, but it would never pick the
        // job up.
        if (reusable && worker->reusable && ! worker->busy && ! worker->ended)
        {
            worker->job = std::move (job);
            worker->busy = true;
            worker->wake.notify_one();
            return true;
        }
    }

    // Listed before its thread exists, so a failed start leaves nothing behind but the entry.
    auto& worker = *workers.emplace_back (std::make_unique<Worker>());
    worker.job = std::move (job);
    worker.reusable = reusable;
    try
    {
        // The thread keeps a reference to its Worker, which stays where it is inside its
        // unique_ptr when the vector grows or is partitioned.
        worker.thread = std::jthread ([this, &worker, token = stopSource.get_token()]
                                      { serve (worker, token); });
    }
    catch (const std::system_error&)
    {
        workers.pop_back();
        return false;
    }
    return true;
}

void Workers::serve (Worker& worker, std::stop_token stop)
{
    std::unique_lock lock (mutex);

    for (;;)
    {
        // A one-shot thread ends when its job is done. A reusable one waits up to idleLifetime for
        // busy, and a timeout or a stop request ends it. With the default 2000 ms, a thread with
        // no new job leaves 2 s after its last one.
        if (! worker.busy
            && (! worker.reusable
                || ! worker.wake.wait_for (lock, stop, idleLifetime, [&worker]
                                           { return worker.busy; })))
        {
            worker.ended = true;
            return;
        }

        // The job is moved out and cleared so it runs without the lock and the Worker holds
        // nothing meanwhile.
        auto job = std::move (worker.job);
        worker.job = nullptr;
        lock.unlock();

        job (stop);
        job = nullptr; // what the job holds goes before it counts as ended

        lock.lock();
        worker.busy = false;
    }
}

void Workers::stop()
{
    std::vector<std::unique_ptr<Worker>> ending;
    {
        const std::scoped_lock lock (mutex);
        // The list is emptied under the lock so no later start can find these workers; idle ones
        // see the stop request and end.
        stopSource.request_stop();
        ending.swap (workers);
    }

    // Joined outside the lock: a job may still ask to start another one, which is refused.
    for (auto& worker : ending)
        if (worker->thread.joinable())
            worker->thread.join();
}

void Workers::reapFinished()
{
    std::vector<std::unique_ptr<Worker>> ended;
    {
        const std::scoped_lock lock (mutex);
        const auto firstEnded = std::stable_partition (workers.begin(), workers.end(), [] (const auto& worker)
                                                       { return ! worker->ended; });
        std::move (firstEnded, workers.end(), std::back_inserter (ended));
        workers.erase (firstEnded, workers.end());
    }

    for (auto& worker : ended)
        worker->thread.join();
}

int Workers::running() const
{
    const std::scoped_lock lock (mutex);
    return static_cast<int> (std::count_if (workers.begin(), workers.end(), [] (const auto& worker)
                                            { return worker->busy; }));
}

int Workers::threads() const
{
    const std::scoped_lock lock (mutex);
    return static_cast<int> (workers.size());
}
