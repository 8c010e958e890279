#include "NetworkIsolation.h"
#include "platform/SocketGuard.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
constexpr const char* programName = "lumora_fast_tests";

// What a run answers when it skipped every test it selected (ctest's SKIP_RETURN_CODE).
constexpr int skippedExitCode = 77;

/** Tells the socket guard which test runs, so that its message names the one that opened a socket. */
class NameEachTest : public ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo& test) override { platform::nameRunningWork (test.test_suite_name(), test.name()); }
    void OnTestEnd (const ::testing::TestInfo&) override { platform::nameRunningWork (nullptr, nullptr); }
};
}

int main (int argc, char** argv)
{
#if ! defined(_WIN32)
    // Nothing here draws; a test that tried would otherwise open windows on the contributor's
    // screen. Xlib refuses a display name without a colon at once.
    setenv ("DISPLAY", "none", 1);
#endif

    // These tests run on the machine's own network, without the namespace runner: a test that opens
    // a network socket ends the program. Where the system cannot forbid sockets (Windows, where
    // the tests run under wine inside the runner anyway), the runner's isolation is required.
    if (! platform::forbidNetworkSockets (programName))
        lumora::tools::refuseToStartUnlessIsolated (programName);

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new NameEachTest());
    lumora::test::installTemporaryHomePerTest();

    const auto result = RUN_ALL_TESTS();

    // A run whose every test was skipped answers ctest's code for a skipped test, so that a whole
    // suite in one run (the cross-build's tests) is reported as skipped rather than passed.
    const auto& run = *::testing::UnitTest::GetInstance();
    if (result == 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0)
        return skippedExitCode;

    return result;
}
