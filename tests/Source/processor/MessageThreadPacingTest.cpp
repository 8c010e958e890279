#include "Source/processor/MessageThreadPacing.h"
#include "platform/ThreadTiming.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>

namespace
{
/** Runs one call on a framework thread of the given name and tells the timer slack it left there. */
std::chrono::nanoseconds slackAfterCallOnThread (const juce::String& name, const std::function<void()>& call)
{
    struct Probe : public juce::Thread
    {
        Probe (const juce::String& nameToUse, const std::function<void()>& callToRun)
            : Thread (nameToUse), toRun (callToRun)
        {
        }

        void run() override
        {
            toRun();
            slack = platform::timerSlackOfThisThread();
        }

        std::function<void()> toRun;
        std::chrono::nanoseconds slack {};
    };

    Probe probe (name, call);
    probe.startThread();
    EXPECT_TRUE (probe.waitForThreadToExit (10000));
    return probe.slack;
}
}

TEST (MessageThreadPacing, StretchesOnlyTheFrameworksOwnMessageThread)
{
#if defined(_WIN32)
    GTEST_SKIP() << "On Windows the framework starts no message thread of its own";
#endif
    const auto untouched = slackAfterCallOnThread ("Some Other Thread", [] {});

    // The thread the framework serves the plug-in's messages on while no host loop drives them.
    EXPECT_EQ (slackAfterCallOnThread ("JUCE Plugin Message Thread", relaxFrameworkMessageThread), std::chrono::milliseconds (4));

    // Any other thread, a host's included, keeps what it had.
    EXPECT_EQ (slackAfterCallOnThread ("Some Other Thread", relaxFrameworkMessageThread), untouched);

    const auto before = platform::timerSlackOfThisThread();
    relaxFrameworkMessageThread();
    EXPECT_EQ (platform::timerSlackOfThisThread(), before);
}
