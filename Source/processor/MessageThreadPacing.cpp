#include "MessageThreadPacing.h"

#include "platform/ThreadTiming.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <utility>

namespace
{
// The framework's name for the thread it runs while the host drives none of the plug-in's events.
const char* const frameworkMessageThreadName = "JUCE Plugin Message Thread";

constexpr std::chrono::microseconds allowedSlack { 4000 };
}

void relaxFrameworkMessageThread()
{
    // Once per thread: the framework starts a new one whenever it takes the role back from the host.
    thread_local bool seen = false;
    if (std::exchange (seen, true))
        return;

    const auto* thread = juce::Thread::getCurrentThread();
    if (thread != nullptr && thread->getThreadName() == frameworkMessageThreadName)
        platform::allowTimerSlackOnThisThread (allowedSlack);
}
