/*
 * Runs each job on its own std::jthread, which carries the shared stop token and a finished flag
 * that the thread sets when the job returns. The mutex covers both the list and the stop check in
 * start, so a start racing a stop is either tracked and joined or refused. reapFinished and
 * running read the finished flags, and stop moves the whole list out and joins it.
 */
#include "Workers.h"

#include <system_error>

Workers::Workers() = default;

Workers::~Workers()
{
    // Stopping here means no thread outlives the list and mutex it was tracked by.
    stop();
}

bool Workers::start (std::function<void (std::stop_token)> job)
{
    const std::scoped_lock lock (mutex);

    if (stopSource.stop_requested())
        return false;

    // Shared with the thread, so the flag lives as long as whichever of the two ends last.
    auto finished = std::make_shared<std::atomic<bool>> (false);

    try
    {
        std::jthread thread ([job = std::move (job), token = stopSource.get_token(), finished]
                             {
            job (token);
            finished->store (true); });
        workers.push_back ({ std::move (thread), std::move (finished) });
    }
    catch (const std::system_error&)
    {
        return false;
    }

    return true;
}

void Workers::stop()
{
    std::vector<Worker> ending;
    {
        const std::scoped_lock lock (mutex);
        stopSource.request_stop();
        // Swapped out under the lock, so later starts see the stop, and reapFinished and running
        // see an empty list.
        ending.swap (workers);
    }

    // Joined outside the lock: a job may still ask to start another one, which is refused.
    for (auto& worker : ending)
        if (worker.thread.joinable())
            worker.thread.join();
}

void Workers::reapFinished()
{
    std::vector<Worker> ended;
    {
        const std::scoped_lock lock (mutex);
        for (auto it = workers.begin(); it != workers.end();)
        {
            if (it->finished->load())
            {
                ended.push_back (std::move (*it));
                it = workers.erase (it);
            }
            else
                ++it;
        }
    }

    for (auto& worker : ended)
        worker.thread.join();
}

int Workers::running() const
{
    const std::scoped_lock lock (mutex);
    int count = 0;
    for (const auto& worker : workers)
        if (! worker.finished->load())
            ++count;
    return count;
}
