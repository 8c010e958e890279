#include "NetworkIsolation.h"
#include "support/TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    // Constructing a processor can start a device search that broadcasts on every interface.
    lumora::tools::refuseToStartUnlessIsolated ("lumora_tests");

    ::testing::InitGoogleTest (&argc, argv);
    lumora::test::installTemporaryHomePerTest();

    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
