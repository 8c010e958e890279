#include "Globale module/Helpers/SharedClock.h"

#include "support/MessagePump.h"
#include "support/ThreadedSuite.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using lumora::test::pumpMessagesFor;
using lumora::test::pumpMessagesUntil;
using lumora::test::waitUntil;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds period { 40 };

#if JUCE_LINUX
/** Whether a thread of this process has the given name. */
bool threadNamed (const std::string& name)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task", error))
    {
        std::string comm;
        std::getline (std::ifstream (entry.path() / "comm"), comm);
        if (comm == name)
            return true;
    }
    return false;
}
#endif
}

LUMORA_THREADED_SUITE (SharedClock);

TEST (SharedClock, BeatsOfOnePeriodComeInOneMessageAndTheClockGoesWithTheLastOfThem)
{
    // Which message each call came in: the pump looks at its condition between two messages. The
    // times say nothing about it on a busy machine, where a message may be cut anywhere.
    int message = 0;
    std::vector<int> first, second;
    const auto start = Clock::now();
    Clock::time_point firstCall;
    int others = 0;
    {
        SharedClock::Beat a (period, [&]
                             {
            if (first.empty())
                firstCall = Clock::now();
            first.push_back (message); });
        SharedClock::Beat b (period, [&]
                             { second.push_back (message); });
        others = SharedClock::beatCount() - 2;

        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        {
                                            ++message;
                                            return first.size() >= 5 && second.size() >= 5; }));

        // One message calls both. Made a moment earlier, a may start one period before b.
        const auto fromSecondsStart = std::find (first.begin(), first.end(), second.front());
        EXPECT_LE (fromSecondsStart - first.begin(), 1);
        EXPECT_EQ (std::vector<int> (fromSecondsStart, first.end()), second);

        // Never before one period after the beat was made.
        EXPECT_GE (firstCall - start, period);
    }
    EXPECT_EQ (SharedClock::beatCount(), others);

    // Nothing is called once the beats have gone.
    const auto calls = first.size();
    pumpMessagesFor (3 * period);
    EXPECT_EQ (first.size(), calls);
}

TEST (SharedClock, ABeatRemovedByAnotherOnesCallIsNotCalledAgain)
{
    // The remover comes first in the beats' message, and the beat it removes was due in the same
    // message (or, made a moment later, in the next one): it is never called.
    int removedCalls = 0, removerCalls = 0;
    std::unique_ptr<SharedClock::Beat> removed;
    SharedClock::Beat remover (period, [&]
                               {
        ++removerCalls;
        removed.reset(); });
    removed = std::make_unique<SharedClock::Beat> (period, [&]
                                                   { ++removedCalls; });

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return removerCalls >= 3; }));
    EXPECT_EQ (removedCalls, 0);
    EXPECT_EQ (removed, nullptr);
}

TEST (SharedClock, ALaterBeatStartsOnePeriodAfterItWasMadeNotAtTheClocksNextBeat)
{
    int early = 0;
    SharedClock::Beat running (period, [&]
                               { ++early; });
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return early >= 2; }));

    std::vector<Clock::time_point> calls;
    const auto made = Clock::now();
    SharedClock::Beat late (period, [&]
                            { calls.push_back (Clock::now()); });
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return ! calls.empty(); }));
    EXPECT_GE (calls.front() - made, period);
}

TEST (SharedClock, ALongerPeriodComesWithEveryFewBeatsOfAShorterOne)
{
    int message = 0;
    std::vector<int> fast, slow;
    std::vector<Clock::time_point> slowTimes;
    SharedClock::Beat every40 (40ms, [&]
                               { fast.push_back (message); });
    const auto made = Clock::now();
    SharedClock::Beat every200 (200ms, [&]
                                {
        slow.push_back (message);
        slowTimes.push_back (Clock::now()); });

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    {
                                        ++message;
                                        return slow.size() >= 3; }));

    // Every slow call was made in the same message as a fast one.
    for (const auto slowMessage : slow)
        EXPECT_NE (std::find (fast.begin(), fast.end(), slowMessage), fast.end()) << slowMessage;

    // And the slow one keeps its own period: its n-th call comes no earlier than n periods after
    // the first one was due, at least a period after it was made. (A busy machine only delays calls.)
    for (size_t i = 0; i < slowTimes.size(); ++i)
        EXPECT_GE (slowTimes[i] - made, static_cast<int> (i + 1) * 200ms - 1ms) << i;
}

TEST (SharedClock, TheLastBeatMayEndItselfFromItsOwnCall)
{
    int calls = 0;
    std::unique_ptr<SharedClock::Beat> only;
    only = std::make_unique<SharedClock::Beat> (period, [&]
                                                {
        ++calls;
        only.reset(); });
    const auto others = SharedClock::beatCount() - 1;

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return only == nullptr; }));
    pumpMessagesFor (3 * period);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (SharedClock::beatCount(), others);
}

#if JUCE_LINUX
TEST (SharedClock, TheMessageLoopWaitsOnTheClockItselfWithoutAThreadOfItsOwn)
{
    ASSERT_EQ (SharedClock::beatCount(), 0);
    int calls = 0;
    {
        SharedClock::Beat beat (period, [&]
                                { ++calls; });
        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return calls >= 3; }));
        EXPECT_FALSE (threadNamed ("lumora clock"));
    }

    // Made elsewhere, the clock starts with a thread and moves into the loop with its first call;
    // the calls come on the message thread all along.
    std::unique_ptr<SharedClock::Beat> elsewhere;
    std::atomic<bool> onMessageThread { true };
    calls = 0;
    std::thread ([&]
                 { elsewhere = std::make_unique<SharedClock::Beat> (period, [&]
                                                                    {
                                                                        ++calls;
                                                                        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread(); }); })
        .join();
    // The new thread names itself once it runs; nothing moves the clock before the loop runs.
    EXPECT_TRUE (waitUntil ([]
                            { return threadNamed ("lumora clock"); }));
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return calls >= 3; }));
    EXPECT_FALSE (threadNamed ("lumora clock"));
    EXPECT_TRUE (onMessageThread);
    elsewhere.reset();
}
#endif

TEST (SharedClock, TheLastBeatMayGoOnAnotherThreadThatHoldsTheMessageThread)
{
    // As a host releases an instance on a thread of its own: the clock goes while the message loop
    // is held, possibly with its expiry already collected, and nothing of it may be called after.
    for (int round = 0; round < 20; ++round)
    {
        int calls = 0;
        auto beat = std::make_unique<SharedClock::Beat> (std::chrono::milliseconds (1), [&]
                                                         { ++calls; });
        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return calls >= 1 + round % 3; }));

        std::atomic<bool> gone { false };
        std::thread releaser ([&]
                              {
                                  const juce::MessageManagerLock holdingTheMessageThread;
                                  std::this_thread::sleep_for (std::chrono::milliseconds (2)); // an expiry is due meanwhile
                                  beat.reset();
                                  gone = true; });
        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return gone.load(); }));
        releaser.join();

        const auto callsWhenGone = calls;
        pumpMessagesFor (std::chrono::milliseconds (10));
        EXPECT_EQ (calls, callsWhenGone);
    }
    EXPECT_EQ (SharedClock::beatCount(), 0);
}
