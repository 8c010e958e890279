/*
 * Tests the processor as a host sees it: its nine knob parameters and six placeholder parameters,
 * the mailbox that host values pass through, state before the first tick, buses, audio and
 * preferences. Other tests make and destroy instances under stress: settings files that block or
 * never end, quick create/destroy cycles, and release from a host thread while editor windows are
 * open. The rest cover the master role passing between instances through the shared MessageTable,
 * and what the device search logs. Files and logs live under the data folder named by
 * XDG_DATA_HOME.
 */
#include "Source/PluginProcessor.h"
#include "Globale module/MouseMenue/MousePopUpMenue.h"
#include "support/FakeUnit.h"
#include "support/InstanceParts.h"
#include "support/MessagePump.h"
#include "support/ScreenRecorder.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

using namespace lumora::test;

namespace
{
// In parameter order. getParameterName must return these exactly as written.
const char* const knobLabels[] { "LowBoost", "Low Freq", "High Freq", "High Boost", "Output", "Threshhold", "Attack", "Release", "Ratio" };

// The root under which these tests write settings files and read logs.
juce::File dataHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
}
}

LUMORA_THREADED_SUITE (LumoraRCProcessor);

TEST (LumoraRCProcessor, PresentsNineKnobParametersNamedByTheirLabels)
{
    LumoraRCProcessor processor;

    EXPECT_EQ (processor.getName(), "LumoraRC");
    ASSERT_EQ (processor.getNumParameters(), 9);

    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (processor.getParameterName (i), knobLabels[i]);
        // A length limit at or above the label's length returns the whole label.
        EXPECT_EQ (processor.getParameterName (i, 100), knobLabels[i]);
        EXPECT_EQ (processor.getParameterText (i), juce::String (i));
        EXPECT_EQ (processor.getParameter (i), 0.0f);
    }

    // A limit of 4 cuts "High Freq" to "High".
    EXPECT_EQ (processor.getParameterName (2, 4), "High");
    // Indexes 9 to 13 have no name, and neither has any index outside the range.
    for (int i : { 9, 13 })
        EXPECT_EQ (processor.getParameterName (i), "");
    for (int i : { -1, 14, 1000 })
        EXPECT_EQ (processor.getParameterName (i), "");

    // Any index from 0 to 12 gets itself as text. Index -1 and 13 get an empty string.
    EXPECT_EQ (processor.getParameterText (12), "12");
    for (int i : { -1, 13 })
        EXPECT_EQ (processor.getParameterText (i), "");

    // The placeholders keep their identifiers but never show their names.
    EXPECT_EQ (processor.getParameterID (0), "input");
    EXPECT_EQ (processor.getParameterID (5), "mix");
}

TEST (LumoraRCProcessor, HoldsTheSixPlaceholdersAtTheManagedIndexes)
{
    LumoraRCProcessor processor;

    const struct
    {
        const char* id;
        float maximum;
        float defaultValue;
    } placeholders[] { { "input", 10.0f, 0.01f }, { "pre-delay", 16000.0f, 0.0f }, { "size", 10.0f, 0.01f }, { "density", 10.0f, 0.01f }, { "decay", 10.0f, 0.01f }, { "mix", 10.0f, 0.01f } };

    // The managed list holds only the six placeholders, although getNumParameters reports nine.
    const auto& managed = processor.getParameters();
    ASSERT_EQ (managed.size(), 6);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (managed[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), placeholders[i].id);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getParameterIndex(), i);
        EXPECT_FLOAT_EQ (parameter->range.start, 0.0f);
        EXPECT_FLOAT_EQ (parameter->range.end, placeholders[i].maximum);
        EXPECT_FLOAT_EQ (parameter->get(), placeholders[i].defaultValue);
    }
}

TEST (LumoraRCProcessor, StoresHostParameterChangesInTheMailbox)
{
    LumoraRCProcessor processor;
    auto& data = *processor.getGlobalData();

    processor.setParameter (3, 0.75f);
    EXPECT_FLOAT_EQ (data.parameterValues[3], 0.75f);
    // take() returns the flag and lowers it, so the final loop can prove no other case raised one.
    EXPECT_TRUE (data.parameterChanged[3].take());

    const struct
    {
        int index;
        float value;
        bool stored;
    } cases[] { { 8, -0.5f, true }, { 9, -0.25f, true }, { 2, -0.5f, false }, { 0, -1.0f, false }, { 10, 0.5f, false }, { -1, 0.5f, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        processor.setParameter (c.index, c.value);
        if (c.stored)
        {
            EXPECT_FLOAT_EQ (data.parameterValues[static_cast<size_t> (c.index)], c.value);
            EXPECT_TRUE (data.parameterChanged[static_cast<size_t> (c.index)].take());
        }
    }

    for (const auto& flag : data.parameterChanged)
        EXPECT_FALSE (flag.isRaised());
}

TEST (LumoraRCProcessor, TakesHostValuesBeforeItsFirstTickMakesTheKnobs)
{
    // A host's scan makes an instance and drops it at once: no components and no search yet, but
    // parameters and state behave as they do later.
    LumoraRCProcessor source;
    // Knob i gets 0.1 * (i + 1), so knob 2 holds 0.3 and knob 4 holds 0.5 in the saved state.
    for (int i = 0; i < 9; ++i)
        source.getKnob (i)->setValue (0.1 * (i + 1), juce::dontSendNotification);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    LumoraRCProcessor processor;
    EXPECT_FALSE (processor.areKnobsCreated());
    EXPECT_FALSE (processor.isDeviceSearchStarted());
    EXPECT_EQ (processor.getParameter (4), 0.0f);

    // Before any tick, getParameter already answers the host's value.
    processor.setParameter (4, 0.3f);
    EXPECT_FLOAT_EQ (processor.getParameter (4), 0.3f);

    // Restoring replaces that 0.3 with the state's 0.5, and saving again works without knobs.
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_FLOAT_EQ (processor.getParameter (2), 0.3f);
    EXPECT_FLOAT_EQ (processor.getParameter (4), 0.5f); // the state replaces older automation
    juce::MemoryBlock restored;
    processor.getStateInformation (restored);
    EXPECT_GT (restored.getSize(), 0u);
    EXPECT_FALSE (processor.areKnobsCreated());

    // The first tick makes the knobs with what the host gave and starts the master's search.
    processor.tick();
    ASSERT_TRUE (processor.areKnobsCreated());
    EXPECT_NEAR (processor.getKnob (2)->getValue(), 0.3, 1e-6);
    EXPECT_NEAR (processor.getParameter (4), 0.5f, 1e-6);
    EXPECT_EQ (processor.isDeviceSearchStarted(), processor.getGlobalData()->isMaster.load());
}

TEST (LumoraRCProcessor, AnswersKnobValuesFromTheKnobComponents)
{
    LumoraRCProcessor processor;

    processor.getKnob (6)->setValue (0.42, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (processor.getParameter (6), 0.42f);
    // Only indexes 0 to 8 have a knob. Index 9 gives a null knob, and its parameter reads as 0.
    EXPECT_EQ (processor.getKnob (9), nullptr);
    EXPECT_EQ (processor.getParameter (9), 0.0f);

    const auto* knob = processor.getKnob (0);
    EXPECT_EQ (knob->getMinimum(), 0.0);
    EXPECT_EQ (knob->getMaximum(), 1.0);
    EXPECT_EQ (knob->getInterval(), 0.01);
    EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
}

TEST (LumoraRCProcessor, HasOneStereoBusEachWayOneProgramAndNoMidi)
{
    LumoraRCProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getInputChannelName (0), "1");
    EXPECT_EQ (processor.getOutputChannelName (1), "2");
    EXPECT_TRUE (processor.isInputChannelStereoPair (0));
}

TEST (LumoraRCProcessor, PassesAudioThroughUntouched)
{
    LumoraRCProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::Random random (7);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

    // A copy to compare against after both processing calls.
    juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    processor.processBlockBypassed (buffer, midi);

    // memcmp demands bit-for-bit equal samples after normal and bypassed processing alike.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (channel), original.getReadPointer (channel), sizeof (float) * 256), 0);
}

TEST (LumoraRCProcessor, ReadsItsPreferencesWhenConstructed)
{
    // Written before construction, because the constructor reads the preferences.
    writeText (dataHome().getChildFile ("Quellmar/LumoraRC/1/GuiSettings.txt"),
               "Size = 0.4;\nKnob Resolution = 2;\nSerial = LRC-9;\nFPS = 25;\nZeroPreset = 0;\nMonoMode = 0;\n");

    LumoraRCProcessor processor;
    const auto& data = *processor.getGlobalData();
    EXPECT_FLOAT_EQ (data.sizeFactor, 0.4f);
    EXPECT_FLOAT_EQ (data.knobResolution, 2.0f);
    EXPECT_EQ (data.deviceSerial.get(), "LRC-9");
    EXPECT_FALSE (data.zeroPreset);
    // FPS = 25 becomes a frame period of 1000 / 25 = 40 ms.
    EXPECT_EQ (data.framePeriodMs, 40);
}

TEST (LumoraRCProcessor, IsMadeAndReleasedInTimeWhateverStandsInPlaceOfItsSettingsFiles)
{
#if defined(_WIN32)
    GTEST_SKIP() << "FIFOs and links to devices are what Linux folders hold";
#else
    using namespace std::chrono_literals;
    const auto folder = dataHome().getChildFile ("Quellmar/LumoraRC/1");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const juce::File files[] { folder.getChildFile ("GuiSettings.txt"), folder.getChildFile ("IP.txt") };

    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
    } cases[] {
        { "a FIFO", [] (const juce::File& file)
          { return makeFifo (file); } },
        { "a link to an endless device", [] (const juce::File& file)
          { return juce::File ("/dev/zero").createSymbolicLink (file, false); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::unique_ptr<FifoRescue>> rescues; // in vain unless a read waits for a writer
        for (const auto& file : files)
        {
            // Each case swaps both settings files for a FIFO, or for a link to /dev/zero, which
            // never ends.
            file.deleteFile();
            ASSERT_TRUE (c.make (file));
            rescues.push_back (std::make_unique<FifoRescue> (file, 3s));
        }

        // The host makes the plug-in: the preferences are read then, the stored address by the
        // device search that the first tick starts on a worker.
        const auto readAddress = countInLog ("LumoraRC", "113:::Error on read the file : IP.txt:::") + 1;
        auto start = std::chrono::steady_clock::now();
        auto processor = std::make_unique<LumoraRCProcessor>();
        // Construction reads the preferences and must still return within a second.
        EXPECT_LT (std::chrono::steady_clock::now() - start, 1s);
        processor->tick();
        // The stored address is read by the search that the tick starts, so the test waits for its
        // logged error instead of timing the tick.
        EXPECT_TRUE (waitUntil ([&]
                                { return countInLog ("LumoraRC", "113:::Error on read the file : IP.txt:::") >= readAddress; }));

        start = std::chrono::steady_clock::now();
        // Destruction must also return within a second, though the search read a file that blocks
        // or never ends.
        processor.reset();
        EXPECT_LT (std::chrono::steady_clock::now() - start, 1s);
    }
#endif
}

TEST (LumoraRCProcessor, CanBeCreatedAndDestroyedAtOnceManyTimes)
{
    for (int i = 0; i < 20; ++i)
    {
        // Each instance is made through the host's factory function and destroyed at once.
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        EXPECT_EQ (processor->getNumParameters(), 9);
    }

    // After these cycles, the "Pellido" log must hold the quit request.
    const auto log = readText (logFile (dataHome(), "Pellido"));
    EXPECT_NE (log.find ("0:::Please quit right now!:::"), std::string::npos);
}

TEST (LumoraRCProcessor, ReleasedOnAHostThreadClosesItsWindowsWithTheMessageThreadHeld)
{
    /** Notes, as each watched window goes, whether the thread that deletes it holds the message
        thread (or is the message thread). */
    struct DeletionWatch : public juce::ComponentListener
    {
        void componentBeingDeleted (juce::Component& window) override
        {
            // Counts the deletion as held only when a MessageManager exists and the deleting
            // thread holds its lock.
            const auto* manager = juce::MessageManager::getInstanceWithoutCreating();
            (manager != nullptr && manager->currentThreadHasLockedMessageManager() ? held : unheld)++;
            window.removeComponentListener (this);
        }

        std::atomic<int> held { 0 }, unheld { 0 };
    };

    ScreenRecorder screen;
    Workers menuWorkers;
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE (round);
        auto processor = std::make_unique<LumoraRCProcessor>();
        // Pumps messages until the processor's tick has made the knobs.
        ASSERT_TRUE (pumpMessagesUntil ([&processor]
                                        { return processor->areKnobsCreated(); }));

        // The preferences window and the about box, opened from the right-click menu of a window
        // that the user has closed since.
        screen.windows.clear();
        {
            // The menu is destroyed at the closing brace, leaving the two windows it opened
            // without it.
            MousePopUpMenue menu (processor->getGlobalData(), processor->getProductDesign(), menuWorkers);
            menu.OpenPreferences();
            menu.OpenAbout();
        }
        ASSERT_EQ (screen.windows.size(), 2u);

        DeletionWatch watch;
        for (auto& window : screen.windows)
            window->addComponentListener (&watch);

        // The host lets go of the instance on its own thread while the message thread goes on
        // with its timers and messages.
        std::atomic<bool> released { false };
        // The release runs on a separate thread standing in for the host, while this thread keeps
        // pumping messages.
        std::thread host ([&]
                          {
                              processor.reset();
                              released = true; });
        // Pumping until the release ends lets any deletion the host thread hands to the message
        // thread run.
        const auto ended = pumpMessagesUntil ([&released]
                                              { return released.load(); });
        host.join();
        ASSERT_TRUE (ended);

        // Both windows must go with the message thread held, and neither without it.
        EXPECT_EQ (watch.held, 2);
        EXPECT_EQ (watch.unheld, 0);
    }
}

TEST (LumoraRCProcessor, BecomesMasterAndSearchesWhenTheMasterEndsBeforeAnsweringIt)
{
    auto& table = MessageTable::shared();

    // A host's short-lived instance, then the real one, which announces itself to it.
    auto shortLived = std::make_unique<LumoraRCProcessor>();
    // Made second, so it starts as a slave and announces its slot in the master mailbox.
    LumoraRCProcessor processor;
    auto& data = *processor.getGlobalData();
    const auto slot = processor.getPluginCommunication()->GetSlotNumber();
    ASSERT_FALSE (data.isMaster);
    // The mailbox reads 1 with this instance's slot as sender once the announcement is in.
    ASSERT_TRUE (waitUntil ([&]
                            { return table.read (MessageTable::masterMailbox) == 1 && table.readSender (MessageTable::masterMailbox) == slot; }));

    // The first instance goes before any tick of its own could answer.
    shortLived.reset();

    // Its own search runs (and finds nothing here).
    EXPECT_TRUE (waitUntil ([&]
                            {
                                // Ticks the communication layer and the processor together until
                                // this instance is master and its device search has finished.
                                processor.getPluginCommunication()->tick();
                                processor.tick();
                                return data.isMaster && ! data.deviceFinderRunning; }));
    // After the takeover, the master mailbox reads 0.
    EXPECT_EQ (table.read (MessageTable::masterMailbox), 0);
}

TEST (LumoraRCProcessor, AConnectedSlaveThatBecomesMasterKeepsTheUnitListCurrent)
{
    // Made first, so it is master and the instance under test is a slave.
    auto master = std::make_unique<LumoraRCProcessor>();
    LumoraRCProcessor processor;
    auto& data = *processor.getGlobalData();

    // The slave has its unit and mirrors it.
    FakeUnitControl unit;
    unit.setRows (plainRows());
    processor.setUnitLink (unit.makeLink());
    data.devicePort = 4000;
    data.deviceConnected = true;
    // The first contact's reads run on the workers; later ticks take their results.
    ASSERT_TRUE (waitUntil ([&]
                            {
                                processor.tick();
                                return processor.isDeviceReady(); }));
    // As a slave, the connected instance has no master device checker.
    EXPECT_EQ (processor.getMasterDeviceChecker(), nullptr);

    // When the master goes, ticking both layers must make the slave master and give it a checker.
    master.reset();
    ASSERT_TRUE (waitUntil ([&]
                            {
                                processor.getPluginCommunication()->tick();
                                processor.tick();
                                return data.isMaster && processor.getMasterDeviceChecker() != nullptr; }));
}

TEST (LumoraRCProcessor, LogsUnusableSerialAndPortRepliesAsTheDeviceSearchDoes)
{
    LumoraRCProcessor processor;
    FakeUnitControl unit;
    unit.set (&FakeUnit::Shared::silent, true); // "/info" comes back empty
    processor.setUnitLink (unit.makeLink());

    // "/dinfo" alone gives "Error" and port 0.
    EXPECT_EQ (processor.GetSerialFromDevice(), "Error"); // "/dinfo" is a short "OK" page
    EXPECT_EQ (processor.GetDevicePort(), 0);

    const auto log = readText (logFile (dataHome(), "LumoraRC"));
    // The logged length 21 counts "HTTP/1.1 200 OK" (15), CR LF twice (4) and "OK" (2). The log
    // shows CR and LF as backslash escapes.
    EXPECT_NE (log.find ("101:::Error in GetSerialFromDevice, length is 21 returned = HTTP/1.1 200 OK\\r\\n\\r\\nOK 1:::"), std::string::npos) << log;
    EXPECT_NE (log.find ("101:::Error in CheckDeviceSequenz, length is 0 returned =  1:::"), std::string::npos) << log;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
