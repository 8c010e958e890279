#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace lumora::test
{
/** How long a test waits for something that is about to happen: long enough for a loaded 2-core
    machine running a sanitizer build, and no cost when the condition comes at once. */
constexpr std::chrono::seconds patience { 10 };

/** Looks at the condition, without running the message loop (MessagePump.h has the wait that runs
    it), until it holds or the time is up. True when it held. */
inline bool waitUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout = patience)
{
    // Soon at first, then every 10 ms: a waiter that woke every millisecond for seconds kept the
    // program a test had started in a session of its own (the stand-in file manager) from running
    // for as long on a busy machine.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds (1);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (pause);
        pause = std::min (2 * pause, std::chrono::milliseconds (10));
    }
    return true;
}
}
