#include "Globale module/GlobalData/SharedClock.h"

#include "support/MessagePump.h"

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

TEST (SharedClock, BeatsOfOnePeriodComeInOneMessageAndTheClockGoesWithTheLastOfThem)
{
    std::vector<Clock::time_point> first, second;
    const auto start = Clock::now();
    int others = 0;
    {
        SharedClock::Beat a (period, [&]
                             { first.push_back (Clock::now()); });
        SharedClock::Beat b (period, [&]
                             { second.push_back (Clock::now()); });
        others = SharedClock::beatCount() - 2;

        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return first.size() >= 5 && second.size() >= 5; }));

        // One message calls both: each call of the one lies next to a call of the other.
        for (size_t i = 0; i < std::min (first.size(), second.size()); ++i)
            EXPECT_LT (std::chrono::abs (first[i] - second[i]), 5ms) << i;

        // Never before one period after the beat was made.
        EXPECT_GE (first.front() - start, period);
    }
    EXPECT_EQ (SharedClock::beatCount(), others);

    // Nothing is called once the beats have gone.
    const auto calls = first.size();
    pumpMessagesFor (3 * period);
    EXPECT_EQ (first.size(), calls);
}

TEST (SharedClock, ABeatRemovedByAnotherOnesCallIsNotCalledAgain)
{
    int removedCalls = 0, removerCalls = 0;
    auto removed = std::make_unique<SharedClock::Beat> (period, [&]
                                                        { ++removedCalls; });
    SharedClock::Beat remover (period, [&]
                               {
        ++removerCalls;
        removed.reset(); });

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return removerCalls >= 3; }));
    EXPECT_LE (removedCalls, 1); // at most the call that came before the remover's in the first beat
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
    std::vector<Clock::time_point> fast, slow;
    SharedClock::Beat every40 (40ms, [&]
                               { fast.push_back (Clock::now()); });
    SharedClock::Beat every200 (200ms, [&]
                                { slow.push_back (Clock::now()); });

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return slow.size() >= 3; }));

    // Every slow call was made in the same message as a fast one.
    for (const auto& time : slow)
        EXPECT_TRUE (std::any_of (fast.begin(), fast.end(), [&] (const auto& other)
                                  { return std::chrono::abs (other - time) < 2ms; }));

    // And the slow one keeps its own period.
    for (size_t i = 1; i < slow.size(); ++i)
        EXPECT_GT (slow[i] - slow[i - 1], 150ms);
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
    EXPECT_TRUE (threadNamed ("lumora clock"));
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
