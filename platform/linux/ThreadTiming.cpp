/*
 * Sets and reads the calling thread's timer slack through prctl; a slack of zero or less is
 * refused before the call.
 */
#include "platform/ThreadTiming.h"

#include <sys/prctl.h>

namespace platform
{
bool allowTimerSlackOnThisThread (std::chrono::microseconds slack)
{
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds> (slack).count();
    return nanoseconds > 0 && ::prctl (PR_SET_TIMERSLACK, static_cast<unsigned long> (nanoseconds), 0, 0, 0) == 0;
}

std::chrono::nanoseconds timerSlackOfThisThread()
{
    const auto slack = ::prctl (PR_GET_TIMERSLACK, 0, 0, 0, 0);
    // A failed read, which prctl reports as -1, gives zero.
    return std::chrono::nanoseconds (slack > 0 ? slack : 0);
}
}
