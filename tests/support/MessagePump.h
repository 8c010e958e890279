#pragma once

#include "OwnTime.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace juce
{
// The framework's own step of its message loop (defined on Linux and Windows alike).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace lumora::test
{
/** Runs the message loop of the test's message thread until condition holds or the time is up.
    True when the condition held. Timers and callAsync messages run inside. */
inline bool pumpMessagesUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds (10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** Runs the message loop for a while, whatever happens. */
inline void pumpMessagesFor (std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    pumpMessagesUntil ([deadline]
                       { return std::chrono::steady_clock::now() > deadline; },
                       duration + std::chrono::seconds (1));
}

/** Handles the messages pending now (timers, asynchronous calls, other threads asking for the
    message-manager lock); returns how long the longest of them took, as far as its own work and
    waits go (OwnTime: the machine's load left out). */
inline std::chrono::steady_clock::duration dispatchPendingMessages()
{
    std::chrono::steady_clock::duration longest {};

    for (;;)
    {
        const OwnTime message;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            return longest;
        longest = std::max (longest, message.elapsed());
    }
}
}
