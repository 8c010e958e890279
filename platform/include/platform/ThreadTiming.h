#pragma once

#include <chrono>

namespace platform
{
/** Lets the system delay the timed sleeps and waits of the calling thread by up to `slack`, so
    that their wake-ups can fall together with others. False when the system refused. */
bool allowTimerSlackOnThisThread (std::chrono::microseconds slack);

/** How late the system may wake the calling thread from a timed sleep or wait. */
std::chrono::nanoseconds timerSlackOfThisThread();
}
