#include "Globale module/Helpers/Workers.h"
#include "support/OwnTime.h"
#include "support/ThreadedSuite.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using lumora::test::OwnTime;
using lumora::test::waitUntil;

namespace
{
/** A job that waits until it is asked to stop, as every blocking job of ours does. */
void waitForStop (std::stop_token stop, std::atomic<int>& ended)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock (mutex);
    wake.wait_for (lock, stop, 10s, []
                   { return false; });
    ++ended;
}
}

LUMORA_THREADED_SUITE (Workers);

TEST (Workers, StopEndsAndJoinsEveryRunningJob)
{
    std::atomic<int> ended { 0 };
    Workers workers;

    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE (workers.start ([&ended] (std::stop_token stop)
                                    { waitForStop (stop, ended); }));

    EXPECT_EQ (workers.running(), 5);

    EXPECT_LT (OwnTime::of ([&workers]
                            { workers.stop(); }),
               2s);
    EXPECT_EQ (ended, 5);
    EXPECT_EQ (workers.running(), 0);

    EXPECT_FALSE (workers.start ([&ended] (std::stop_token)
                                 { ++ended; }));
    EXPECT_EQ (ended, 5);
}

TEST (Workers, StopNeverMissesAJobThatWakesWhileItIsBeingStopped)
{
    // The stop request wakes the job's wait from inside the request; the job then leaves its wait
    // while the request is still running, which is where a lost wake-up in the standard library
    // once left the job, and the stop that joins it, waiting for good (the Windows build shows
    // how it is kept out).
    for (int round = 0; round < 500; ++round)
    {
        std::atomic<int> ended { 0 };
        Workers workers;
        ASSERT_TRUE (workers.start ([&ended] (std::stop_token stop)
                                    { waitForStop (stop, ended); }));
        workers.stop();
        ASSERT_EQ (ended, 1) << "round " << round;
    }
}

TEST (Workers, ReapsFinishedJobsAndKeepsRunningOnes)
{
    std::atomic<int> ended { 0 };
    Workers workers;

    workers.start ([] (std::stop_token) {});
    workers.start ([&ended] (std::stop_token stop)
                   { waitForStop (stop, ended); });

    ASSERT_TRUE (waitUntil ([&]
                            { return workers.running() <= 1; }));

    workers.reapFinished();
    EXPECT_EQ (workers.running(), 1);
    EXPECT_EQ (ended, 0);
}

TEST (Workers, StopsOnDestructionAndRefusesJobsStartedWhileStopping)
{
    std::atomic<int> ended { 0 };
    std::atomic<bool> refused { false };
    {
        Workers workers;
        workers.start ([&] (std::stop_token stop)
                       {
            waitForStop (stop, ended);
            refused = ! workers.start ([] (std::stop_token) {}); });
    }
    EXPECT_EQ (ended, 1);
    EXPECT_TRUE (refused);
}

TEST (Workers, AReusingJobAfterAnEndedOneRunsOnTheWaitingThread)
{
    // An idle lifetime that no pause of a busy machine outlasts: the second job must find the thread.
    Workers workers (lumora::test::patience);
    std::atomic<int> ran { 0 };
    std::thread::id firstThread, secondThread;

    ASSERT_TRUE (workers.startReusing ([&] (std::stop_token)
                                       { firstThread = std::this_thread::get_id(); ++ran; }));
    ASSERT_TRUE (waitUntil ([&]
                            { return workers.running() == 0; }));
    ASSERT_EQ (ran, 1);

    ASSERT_TRUE (workers.startReusing ([&] (std::stop_token)
                                       { secondThread = std::this_thread::get_id(); ++ran; }));
    ASSERT_TRUE (waitUntil ([&]
                            { return workers.running() == 0; }));
    ASSERT_EQ (ran, 2);
    EXPECT_EQ (firstThread, secondThread);
    EXPECT_EQ (workers.threads(), 1);

    // Two jobs at once need two threads.
    std::atomic<int> ended { 0 };
    workers.startReusing ([&ended] (std::stop_token stop)
                          { waitForStop (stop, ended); });
    workers.startReusing ([&ended] (std::stop_token stop)
                          { waitForStop (stop, ended); });
    EXPECT_EQ (workers.running(), 2);
    EXPECT_EQ (workers.threads(), 2);
    workers.stop();
    EXPECT_EQ (ended, 2);
    EXPECT_EQ (workers.threads(), 0);
}

TEST (Workers, AThreadWithoutAJobEndsAfterItsIdleLifetimeAndIsReaped)
{
    Workers workers (100ms);
    ASSERT_TRUE (workers.startReusing ([] (std::stop_token) {}));

    EXPECT_TRUE (waitUntil ([&]
                            {
                                workers.reapFinished();
                                return workers.threads() == 0; }));

    // And the next job gets a new thread.
    std::atomic<bool> ran { false };
    ASSERT_TRUE (workers.startReusing ([&ran] (std::stop_token)
                                       { ran = true; }));
    EXPECT_TRUE (waitUntil ([&]
                            { return ran.load(); }));
}

TEST (Workers, WhatAJobHoldsIsReleasedBeforeItCountsAsEnded)
{
    Workers workers;
    auto held = std::make_shared<int> (1);
    std::weak_ptr<int> watch = held;
    ASSERT_TRUE (workers.start ([held = std::move (held)] (std::stop_token) {}));
    EXPECT_TRUE (waitUntil ([&]
                            { return workers.running() == 0; }));
    EXPECT_TRUE (watch.expired());
}

TEST (Workers, APlainJobsThreadEndsWithItAndIsNeverReused)
{
    Workers workers (lumora::test::patience); // the waiting thread stays for the whole test
    std::atomic<bool> ran { false };
    ASSERT_TRUE (workers.startReusing ([&ran] (std::stop_token)
                                       { ran = true; }));
    ASSERT_TRUE (waitUntil ([&]
                            { return workers.running() == 0; }));
    ASSERT_TRUE (ran);

    // A plain job does not take the waiting thread, and its own thread ends with it.
    ASSERT_TRUE (workers.start ([] (std::stop_token) {}));
    EXPECT_TRUE (waitUntil ([&]
                            {
                                workers.reapFinished();
                                return workers.threads() <= 1; }));
    EXPECT_EQ (workers.threads(), 1);
    EXPECT_EQ (workers.running(), 0);
}
