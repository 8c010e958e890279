#include "platform/MessageLoopTimer.h"

#include <juce_events/juce_events.h>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace platform
{
namespace
{
    bool onMessageThread()
    {
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        return messages != nullptr && messages->isThisTheMessageThread();
    }

    void setTimer (int descriptor, std::chrono::steady_clock::duration sinceEpoch)
    {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds> (sinceEpoch);
        itimerspec setting {};
        setting.it_value.tv_sec = static_cast<time_t> (seconds.count());
        setting.it_value.tv_nsec = static_cast<long> (std::chrono::duration_cast<std::chrono::nanoseconds> (sinceEpoch - seconds).count());
        ::timerfd_settime (descriptor, TFD_TIMER_ABSTIME, &setting, nullptr);
    }

    void unhook (int descriptor)
    {
        juce::LinuxEventLoop::unregisterFdCallback (descriptor);
        ::close (descriptor);
    }

    /** A timer descriptor in the framework's run loop. The loop polls it with its other descriptors,
        in a host's run loop too, so an expiry costs no wake-up beyond the message thread's own. */
    class TimerDescriptor final : public MessageLoopTimer
    {
    public:
        TimerDescriptor (int descriptorToUse, std::function<void()> onExpiry)
            : descriptor (descriptorToUse)
            , call (std::make_shared<std::function<void()>> (std::move (onExpiry)))
        {
            // The loop may run a callback it collected just before the timer went, so the callback
            // holds what it calls, not the timer. Both are only touched on the message thread or
            // while another thread holds it.
            juce::LinuxEventLoop::registerFdCallback (descriptor, [call = call] (int ready)
                                                      {
                                                          // Read first: the descriptor stays readable
                                                          // until then, and the call may set it again.
                                                          std::uint64_t expirations = 0;
                                                          [[maybe_unused]] const auto got = ::read (ready, &expirations, sizeof (expirations));
                                                          if (const auto expiry = *call)
                                                              expiry(); });
        }

        ~TimerDescriptor() override
        {
            *call = nullptr;

            if (onMessageThread())
            {
                unhook (descriptor);
                return;
            }

            // A host's run loop must hear of the change on its own thread. Until then the
            // descriptor stays open and disarmed, so the loop never polls a closed or reused one.
            setTimer (descriptor, {});
            juce::MessageManager::callAsync ([descriptor = descriptor]
                                             { unhook (descriptor); });
        }

        void expireAt (std::chrono::steady_clock::time_point when) override
        {
            // The steady clock is the monotonic one on Linux. A time that has passed expires at
            // once; zero would disarm the timer instead.
            setTimer (descriptor, std::max (when.time_since_epoch(), std::chrono::steady_clock::duration (1)));
        }

    private:
        const int descriptor;
        const std::shared_ptr<std::function<void()>> call;
    };
}

std::unique_ptr<MessageLoopTimer> MessageLoopTimer::create (std::function<void()> onExpiry)
{
    // Only from the loop's own thread: the run loop holds its lock while it sleeps, and a host that
    // runs the loop (a VST3 with its window open) hears of the new descriptor on the calling thread.
    if (! onMessageThread())
        return nullptr;

    const auto descriptor = ::timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (descriptor < 0)
        return nullptr;

    return std::make_unique<TimerDescriptor> (descriptor, std::move (onExpiry));
}
}
