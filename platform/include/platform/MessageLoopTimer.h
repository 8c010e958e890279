#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform
{
/** A timer that the framework's message loop waits on itself, among its other events, so that a
    periodic call on the message thread needs no thread of its own to wake that loop. */
class MessageLoopTimer
{
public:
    /** Null where the system's message loop cannot wait on a timer, or unless called on the
        message thread. `onExpiry` runs on the message thread. */
    static std::unique_ptr<MessageLoopTimer> create (std::function<void()> onExpiry);

    /** Unhooks the timer from the loop: on the message thread, or while holding it. */
    virtual ~MessageLoopTimer() = default;

    /** Calls onExpiry once the time has come, and not before; replaces the time set before. Any
        thread. */
    virtual void expireAt (std::chrono::steady_clock::time_point when) = 0;
};
}
