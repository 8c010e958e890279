#pragma once

#include <juce_events/juce_events.h>

#include <chrono>

// The framework's own step of its dispatch loop. Its public loops are either endless or, without
// modal loops, absent; tests that play a host's message thread take one step at a time.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace lumora::test
{
/** Handles the messages pending on the message thread (timers, asynchronous calls, other threads
    asking for the message-manager lock); returns how long the longest of them took. */
inline std::chrono::steady_clock::duration dispatchPendingMessages()
{
    std::chrono::steady_clock::duration longest {};

    for (;;)
    {
        const auto start = std::chrono::steady_clock::now();
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            return longest;
        longest = std::max (longest, std::chrono::steady_clock::now() - start);
    }
}
}
