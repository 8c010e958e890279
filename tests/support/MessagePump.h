#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>

namespace juce
{
// The framework's own step of its message loop; tests run the loop in small steps on the
// message thread (the test's main thread) while they wait for a condition.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace lumora::test
{
/** Dispatches messages (async calls, timers, async notifications) until the condition holds or
    the deadline passes; answers the condition. */
inline bool pumpMessagesUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds (10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }

    return true;
}

/** Dispatches whatever is queued now, and what that queues in turn for a short while. */
inline void pumpPendingMessages (std::chrono::milliseconds during = std::chrono::milliseconds (50))
{
    pumpMessagesUntil ([]
                       { return false; },
                       during);
}
}
