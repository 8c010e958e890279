#include "SharedClock.h"

#include "platform/MessageLoopTimer.h"
#include "platform/ThreadNames.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// A message the message thread has not taken after this long is taken for lost and sent again.
constexpr std::chrono::milliseconds lostMessageAfter { 300 };

// Calls due this little later than the current one come with it.
constexpr std::chrono::milliseconds together { 1 };

// The clock looks again this often while nothing is due (it has no beats only just before it goes).
constexpr std::chrono::seconds recheckWithoutBeats { 1 };

// Without an own thread (none could be made) a framework timer looks for due calls this often.
constexpr int fallbackPeriodMs = 10;

std::mutex processClockMutex;
std::weak_ptr<SharedClock> processClock;
}

class SharedClock::Impl : private juce::AsyncUpdater, private juce::Timer
{
public:
    Impl()
        : loopTimer (makeLoopTimer())
    {
        // Where the message loop can wait on the clock itself, the clock needs no thread: the
        // message thread wakes once per period instead of the clock's thread and then it.
        if (loopTimer != nullptr)
            return;

        try
        {
            thread = std::jthread ([this] (std::stop_token stop)
                                   { run (stop); });
        }
        catch (const std::system_error&)
        {
            startTimer (fallbackPeriodMs);
        }
    }

    ~Impl() override
    {
        loopTimer.reset();
        stopTimer();
        if (thread.joinable())
        {
            thread.request_stop();
            thread.join();
        }
        cancelPendingUpdate();
    }

    void add (Beat& beat)
    {
        const std::scoped_lock lock (mutex);
        beats.push_back (&beat);
        scheduleLocked (beat);
    }

    void setPeriod (Beat& beat, std::chrono::milliseconds period)
    {
        const std::scoped_lock lock (mutex);
        beat.period = period;
        scheduleLocked (beat);
    }

    void remove (Beat& beat)
    {
        const std::scoped_lock lock (mutex);
        beats.erase (std::remove (beats.begin(), beats.end(), &beat), beats.end());
    }

    int count() const
    {
        const std::scoped_lock lock (mutex);
        return static_cast<int> (beats.size());
    }

private:
    /** Puts the beat on the grid of its period that started with the clock, at least one period
        from now, and lets the clock's thread or timer look at its next wake-up again. */
    void scheduleLocked (Beat& beat)
    {
        const auto earliest = Clock::now() + beat.period;
        const auto periods = (earliest - epoch + beat.period - Clock::duration (1)) / beat.period;
        beat.due = epoch + periods * beat.period;
        ++additions;
        changed.notify_all();

        if (beat.due < armedFor)
            armLoopTimerLocked();
    }

    std::unique_ptr<platform::MessageLoopTimer> makeLoopTimer()
    {
        return platform::MessageLoopTimer::create ([this]
                                                   { callWhatIsDue(); });
    }

    /** Sets the message loop's timer, if the clock has one, to the next call that is due. */
    void armLoopTimerLocked()
    {
        if (loopTimer == nullptr)
            return;

        armedFor = nextDueLocked();
        if (armedFor != Clock::time_point::max())
            loopTimer->expireAt (armedFor);
    }

    /** On the message thread, from a timer: makes the calls due now, sets the loop timer to the
        next one and calls them. */
    void callWhatIsDue()
    {
        {
            const std::scoped_lock lock (mutex);
            markDueLocked (Clock::now());
            armLoopTimerLocked();
        }
        callPendingBeats();
    }

    Clock::time_point nextDueLocked() const
    {
        auto next = Clock::time_point::max();
        for (const auto* beat : beats)
            next = std::min (next, beat->due);
        return next;
    }

    /** Marks the beats due now for the next message and moves their due times on the grid; a
        message thread that stalled skips what it missed. True when one is due. */
    bool markDueLocked (Clock::time_point now)
    {
        bool any = false;
        for (auto* beat : beats)
        {
            if (beat->due > now + together)
                continue;
            beat->pending = true;
            any = true;
            while (beat->due <= now + together)
                beat->due += beat->period;
        }
        return any;
    }

    void run (std::stop_token stop)
    {
        platform::nameThisThread ("lumora clock");

        std::unique_lock lock (mutex);
        auto postedAt = Clock::now();
        while (! stop.stop_requested())
        {
            // Until the next call is due, or a beat was added that may be due earlier. Without
            // beats the clock is about to go, and the stop request ends the wait.
            const auto now = Clock::now();
            const auto next = nextDueLocked();
            if (now < next)
            {
                const auto seen = additions;
                changed.wait_until (lock, stop, std::min (next, now + recheckWithoutBeats), [&]
                                    { return additions != seen; });
                continue;
            }

            if (! markDueLocked (now))
                continue;

            // One message at a time, however far the message thread lags; one that it has not
            // taken for long is taken for lost and sent again.
            if (isUpdatePending() && now - postedAt > lostMessageAfter)
                cancelPendingUpdate();
            if (! isUpdatePending())
            {
                triggerAsyncUpdate();
                postedAt = now;
            }
        }
    }

    void timerCallback() override
    {
        callWhatIsDue();
    }

    /** A clock made off the message thread (a host may make an instance on a thread of its own while
        holding the message thread) starts with its own thread; its first message moves it into the
        message loop where it can. */
    void moveIntoTheMessageLoop()
    {
        if (! thread.joinable() || std::exchange (triedTheLoop, true))
            return;

        auto timer = makeLoopTimer();
        if (timer == nullptr)
            return;

        // The thread only waits, marks and posts, so it ends at once; a message it posted meanwhile
        // finds its beats pending as usual.
        thread.request_stop();
        thread.join();

        const std::scoped_lock lock (mutex);
        loopTimer = std::move (timer);
        armLoopTimerLocked();
    }

    void handleAsyncUpdate() override
    {
        moveIntoTheMessageLoop();
        callPendingBeats();
    }

    /** Calls the beats marked due, on the message thread. */
    void callPendingBeats()
    {
        // A call that removes the last beat must not end the clock under this loop: it ends when
        // the loop is done, if nobody holds it any more.
        const auto keepAlive = []
        {
            const std::scoped_lock lock (processClockMutex);
            return processClock.lock();
        }();

        std::vector<Beat*> dueNow;
        {
            const std::scoped_lock lock (mutex);
            for (auto* beat : beats)
                if (std::exchange (beat->pending, false))
                    dueNow.push_back (beat);
        }

        for (auto* beat : dueNow)
        {
            // A beat that an earlier call removed is not called. Removal happens on this thread or
            // while this thread is held, so a beat still listed is alive when its call is taken;
            // the call runs from a copy, so it may end its own beat.
            std::function<void()> call;
            {
                const std::scoped_lock lock (mutex);
                if (std::find (beats.begin(), beats.end(), beat) == beats.end())
                    continue;
                call = beat->call;
            }
            call();
        }
    }

    const Clock::time_point epoch = Clock::now();
    mutable std::mutex mutex;
    std::condition_variable_any changed;
    std::vector<Beat*> beats;
    std::uint64_t additions = 0;
    Clock::time_point armedFor = Clock::time_point::max(); // the loop timer's time, guarded by the mutex
    std::unique_ptr<platform::MessageLoopTimer> loopTimer; // set under the mutex
    bool triedTheLoop = false; // message thread only
    std::jthread thread;
};

SharedClock::SharedClock()
    : impl (std::make_unique<Impl>())
{
}

SharedClock::~SharedClock() = default;

std::shared_ptr<SharedClock> SharedClock::ofProcess()
{
    const std::scoped_lock lock (processClockMutex);
    auto clock = processClock.lock();
    if (clock == nullptr)
    {
        clock = std::shared_ptr<SharedClock> (new SharedClock());
        processClock = clock;
    }
    return clock;
}

int SharedClock::beatCount()
{
    const auto clock = []
    {
        const std::scoped_lock lock (processClockMutex);
        return processClock.lock();
    }();
    return clock != nullptr ? clock->impl->count() : 0;
}

SharedClock::Beat::Beat (std::chrono::milliseconds periodToUse, std::function<void()> onBeat)
    : call (std::move (onBeat))
    , period (std::max (periodToUse, std::chrono::milliseconds (1)))
    , clock (SharedClock::ofProcess())
{
    clock->impl->add (*this);
}

SharedClock::Beat::~Beat()
{
    clock->impl->remove (*this);
}

void SharedClock::Beat::setPeriod (std::chrono::milliseconds newPeriod)
{
    clock->impl->setPeriod (*this, std::max (newPeriod, std::chrono::milliseconds (1)));
}
