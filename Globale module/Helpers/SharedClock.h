#pragma once

#include <chrono>
#include <functional>
#include <memory>

/** Periodic calls on the message thread, like framework timers, but every instance of the process
    shares one clock: a timer that the message loop waits on itself where the system allows it
    (else one thread that sleeps until the next call is due, and one message), which makes every
    call due at that time. The calls of one period lie on a common grid, so the 40 ms ticks of
    all instances come in one wake-up, and a 200 ms call comes with every fifth of them. Idle
    instances then cost one wake-up per period together instead of several each.

    A Beat calls its function once per period, the first time one to two periods after its creation,
    until it is destroyed. Destroy it on the message thread, or while holding the message thread's
    lock, so that no call is running meanwhile. */
class SharedClock
{
    class Impl;

public:
    class Beat
    {
    public:
        Beat (std::chrono::milliseconds period, std::function<void()> onBeat);
        ~Beat();

        /** Goes on with another period, the next call one to two new periods from now. May be
            called from the beat's own call. */
        void setPeriod (std::chrono::milliseconds newPeriod);

    private:
        friend class SharedClock::Impl;

        std::function<void()> call;
        std::chrono::milliseconds period; // guarded by the clock, as are due and pending
        std::chrono::steady_clock::time_point due;
        bool pending = false; // due, and the message that calls it is on its way
        std::shared_ptr<SharedClock> clock;

        Beat (const Beat&) = delete;
        Beat& operator= (const Beat&) = delete;
    };

    ~SharedClock();

    /** The beats of the process now (for tests and benchmarks). */
    static int beatCount();

private:
    SharedClock();

    static std::shared_ptr<SharedClock> ofProcess();

    std::unique_ptr<Impl> impl;
};
