#include "platform/ThreadTiming.h"

namespace platform
{
// Windows has no per-thread timer slack. Nor does it need one here: on Windows the framework starts
// no message thread of its own; the plug-in's messages run on the host's window thread.
bool allowTimerSlackOnThisThread (std::chrono::microseconds)
{
    return false;
}

std::chrono::nanoseconds timerSlackOfThisThread()
{
    return {};
}
}
