#include "Globale module/GlobalData/SharedClock.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using lumora::test::pumpMessagesFor;
using lumora::test::pumpMessagesUntil;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds period { 40 };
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
