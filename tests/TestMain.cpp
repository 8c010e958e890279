#include "NetworkIsolation.h"
#include "support/ChildProgram.h"
#include "support/TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace
{
// Suites that meet simulated units in the runner's unit namespaces; they take turns through one
// lock (tests/support/UnitNamespacesTurn.h). Every other test runs in a namespace of its own.
constexpr std::array sharedNetworkSuites { std::string_view ("Discovery."),
                                           std::string_view ("DeviceFinderSearch."),
                                           std::string_view ("MasterDeviceCheckerRun."),
                                           std::string_view ("UnitHandOver."),
                                           std::string_view ("EditorSearch."),
                                           std::string_view ("DeviceChoiceDialogAfterDiscovery.") };

// What a run answers when it skipped every test it selected (ctest's SKIP_RETURN_CODE).
constexpr int skippedExitCode = 77;

// CTest runs one test per process with a filter; a run without one keeps the shared namespace, and
// so does a test's child (tests/support/ChildProgram.h), which meets its parent there.
bool needsOnlyItsOwnNetwork (int argc, char** argv)
{
    constexpr std::string_view filterOption ("--gtest_filter=");

    for (int i = 1; i < argc; ++i)
        if (std::string_view (argv[i]).starts_with (lumora::test::childOption))
            return false;

    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument (argv[i]);
        if (! argument.starts_with (filterOption))
            continue;

        const auto filter = argument.substr (filterOption.size());
        for (const auto suite : sharedNetworkSuites)
            if (filter.starts_with (suite))
                return false;

        return filter.find_first_of (":*?") == std::string_view::npos;
    }

    return false;
}
}

int main (int argc, char** argv)
{
#if ! defined(_WIN32)
    // These tests never draw on a screen. Without a display name the framework tries ":0", and an
    // X server there that goes away (another run's Xvfb) would end this program mid-test; a name
    // without a colon is refused by Xlib at once, without looking anything up.
    setenv ("DISPLAY", "none", 1);
#endif

    // Constructing a processor can start a device search that broadcasts on every interface.
    lumora::tools::refuseToStartUnlessIsolated ("lumora_tests");

    // Processors of parallel tests would otherwise broadcast to each other's units and ports.
    // (A Windows build under wine shares the namespace that wine was started in.)
    if (lumora::tools::canHavePrivateNetworkNamespace() && needsOnlyItsOwnNetwork (argc, argv)
        && ! lumora::tools::enterPrivateNetworkNamespace())
    {
        std::fprintf (stderr, "lumora_tests could not make a network namespace of its own.\n");
        return 3;
    }

    ::testing::InitGoogleTest (&argc, argv);
    lumora::test::keepProgramArguments (argc, argv);
    lumora::test::installTemporaryHomePerTest();

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();

    // A run whose every test was skipped answers ctest's code for a skipped test, so that a whole
    // suite in one run (the cross-build's tests) is reported as skipped rather than passed.
    const auto& run = *::testing::UnitTest::GetInstance();
    if (result == 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0)
        return skippedExitCode;

    return result;
}
