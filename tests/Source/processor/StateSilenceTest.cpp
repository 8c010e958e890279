#include "Source/PluginProcessor.h"
#include "Source/processor/StateSilenceWatch.h"
#include "support/LoopbackUnit.h"
#include "support/MessagePump.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"

#include <gtest/gtest.h>

#include <optional>

using namespace lumora;
using namespace lumora::test;
using namespace std::chrono_literals;

namespace
{
using Clock = std::chrono::steady_clock;

juce::File dataHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
}

/** How soon after the silence's start the plug-in says so: the silence itself, and the connection
    test that follows it at once, with room for a loaded machine. */
constexpr auto toldWithin = StateSilenceWatch::silenceToTell + 1500ms;
}

// An instance whose unit answers but whose state never comes: another program holds the state
// port. The user is told, and the notice goes once the state comes again.
LUMORA_THREADED_SUITE (StateSilenceNotice);

TEST (StateSilenceNotice, TellsTheUserWhenTheUnitAnswersButItsStateNeverComesAndWhenItComesAgain)
{
    // A program of anybody's holds the unit's state port first, and passes nothing on.
    auto config = loopbackUnitConfig();
    config.httpPort = 80;
    auto stranger = std::make_unique<platform::UdpSocket> (platform::UdpSocket::create());
    ASSERT_TRUE (stranger->bind (0, config.statePort));

    sim::UnitSimulator unit (config);
    ASSERT_TRUE (unit.start());
    unit.setStateTarget (config.address);
    writeText (dataHome().getChildFile ("Quellmar/LumoraRC/1/IP.txt"), config.address);

    auto processor = std::make_unique<LumoraRCProcessor>();
    auto& data = *processor->getGlobalData();

    // Found, it waits for the unit's state; first contact comes through the unit's page, as the
    // state datagrams never do.
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return data.deviceConnected.load(); }));
    const auto contact = Clock::now();
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return data.stateSilence != StateSilence::none; },
                                    toldWithin))
        << "the silence was not told";
    const auto told = Clock::now() - contact;
    EXPECT_GE (told, StateSilenceWatch::silenceToTell - 500ms) << "told before the state could have come";
    EXPECT_EQ (data.stateSilence.load(), StateSilence::portHeldByAnotherProgram);
    EXPECT_EQ (data.stateSilencePort.load(), config.statePort);
    EXPECT_TRUE (data.deviceConnected) << "a unit that answers is not lost";

    const auto notice = stateSilenceNotice (data.stateSilence, data.stateSilencePort).toStdString();
    EXPECT_NE (notice.find ("another program holds UDP port " + std::to_string (config.statePort)), std::string::npos) << notice;
    EXPECT_EQ (countInLog ("LumoraRC", "does not reach this plug-in: another program holds UDP port"), 1);

    // Changes made in the host still reach the unit all the while.
    processor->setParameter (7, 0.5f); // Release, the unit's control 6
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return unit.getRow (6).value == 64; }))
        << "the host's change did not reach the unit";

    // Told once a spell, however long it lasts.
    pumpMessagesFor (1500ms);
    EXPECT_EQ (countInLog ("LumoraRC", "does not reach this plug-in"), 1);

    // The other program ends: the port is this process's, the state comes, the notice goes.
    stranger.reset();
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return data.stateSilence == StateSilence::none; }))
        << "the notice stayed after the state came again";
    EXPECT_EQ (countInLog ("LumoraRC", "arrives again on UDP port"), 1);

    processor.reset();
}
