#include "Source/PluginProcessor.h"
#include "support/LoopbackUnit.h"
#include "support/MessagePump.h"
#include "support/OwnTime.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace lumora;
using namespace lumora::test;
using namespace std::chrono_literals;

namespace
{
using Clock = std::chrono::steady_clock;

juce::File masterSettingsFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})).getChildFile ("Quellmar/LumoraRC/1");
}

/** The longest a call took, across threads. */
struct Longest
{
    void note (Clock::duration taken)
    {
        auto known = value.load();
        while (taken > known && ! value.compare_exchange_weak (known, taken))
        {
        }
    }

    std::atomic<Clock::duration> value { Clock::duration::zero() };
};

// The bound is about waiting for the unit, which took seconds; the thread sanitizer makes every
// step of the message thread's own work several times slower. The calls are timed as far as the
// code decides (OwnTime): a busy machine that gives the processors to others adds nothing.
#if defined(__SANITIZE_THREAD__)
constexpr auto bound = 500ms;
#else
constexpr auto bound = 100ms;
#endif

std::chrono::milliseconds inMilliseconds (const Longest& longest)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (longest.value.load());
}
}

// The processor's tick runs on the host's message thread: whatever the unit does, no tick may hold
// it, nor the host's own calls that wait for it.
LUMORA_THREADED_SUITE (ProcessorTick);

TEST (ProcessorTick, NeverHoldsTheMessageThreadWhileTheUnitHangs)
{
    // A unit on this test's own loopback, found at the stored address. It answers the search, sends
    // no state and then hangs: connections to it are no longer taken.
    auto config = loopbackUnitConfig();
    config.httpPort = 80;
    sim::UnitSimulator unit (config);
    unit.setSilent (true);
    ASSERT_TRUE (unit.start());
    writeText (masterSettingsFolder().getChildFile ("IP.txt"), config.address);

    auto processor = std::make_unique<LumoraRCProcessor>();
    auto& data = *processor->getGlobalData();

    // The knob components, the first components of the process, are made before the ticks are
    // timed: the framework sets up its desktop for the first one.
    processor->getKnob (0);

    // A host thread asking for the state now and then, as hosts do when they save the project.
    Longest longestStateCall;
    std::atomic<bool> hostDone { false }, hostEnded { false };
    std::thread host ([&]
                      {
                          while (! hostDone)
                          {
                              const OwnTime call;
                              juce::MemoryBlock state;
                              processor->getStateInformation (state);
                              longestStateCall.note (call.elapsed());
                              std::this_thread::sleep_for (50ms);
                          }
                          hostEnded = true; });

    // Once the instance has found it, the unit hangs.
    std::atomic<bool> found { false };
    std::thread hang ([&]
                      {
                          found = waitUntil ([&data]
                                              { return data.deviceConnected.load(); },
                                              10s);
                          unit.setHttpBehaviour (sim::HttpBehaviour::ignoreConnections); });

    // The message thread: the timers as the host dispatches them, and ticks of its own, timed.
    Longest longestTick, longestMessage;
    auto nextTick = Clock::now();
    for (const auto end = Clock::now() + 20s; Clock::now() < end;)
    {
        longestMessage.note (dispatchPendingMessages());

        if (Clock::now() >= nextTick)
        {
            nextTick = Clock::now() + 40ms;
            longestTick.note (OwnTime::of ([&processor]
                                           { processor->tick(); }));
        }

        std::this_thread::sleep_for (1ms);
    }

    // A state call that waits for the message thread is served before the host thread ends.
    hostDone = true;
    while (! hostEnded)
    {
        dispatchPendingMessages();
        std::this_thread::sleep_for (1ms);
    }
    host.join();
    hang.join();

    EXPECT_TRUE (found) << "the search did not find the unit";
    EXPECT_LT (inMilliseconds (longestTick), bound);
    EXPECT_LT (inMilliseconds (longestMessage), bound);
    EXPECT_LT (inMilliseconds (longestStateCall), bound);
    EXPECT_FALSE (data.deviceConnected) << "the hung unit was not reported lost";

    processor.reset();
}
