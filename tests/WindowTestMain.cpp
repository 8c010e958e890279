#include "NetworkIsolation.h"
#include "XDisplay.h"
#include "support/TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdio>

// The tests that open real top-level windows (dialogs): they need an X display, as given by
// tools/gui/with-xvfb.sh inside the namespace runner, and run in a network namespace of their own.
int main (int argc, char** argv)
{
    lumora::tools::refuseToStartUnlessIsolated ("lumora_window_tests");

    if (! lumora::tools::enterPrivateNetworkNamespace())
    {
        std::fprintf (stderr, "lumora_window_tests could not make a network namespace of its own.\n");
        return 3;
    }

    lumora::harness::xdisplay::prepare();
    if (! lumora::harness::xdisplay::available())
    {
        std::fprintf (stderr, "lumora_window_tests needs an X display: run it through tools/gui/with-xvfb.sh.\n");
        return 3;
    }

    ::testing::InitGoogleTest (&argc, argv);
    lumora::test::installTemporaryHomePerTest();

    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
