/*
 * Tests the shared state record that an instance's threads and pages work through. The checks
 * cover its defaults, its one-shot request flags, and handing a value over before raising its flag
 * across threads. They also cover list setters that drop out-of-range indexes, setters that
 * rewrite the settings file, log lines, and a wait on the pending-choice flag that ends early. The
 * fixture builds one record over a product design and marks it as master. It finds the settings
 * and log files through XDG_DATA_HOME, which it reads on each lookup.
 */
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stop_token>
#include <thread>

using namespace lumora::test;

namespace
{
struct GlobalDataFixture : public ::testing::Test
{
    GlobalDataFixture() { data.isMaster = true; }

    // Resolved again on every call, so it always follows the XDG_DATA_HOME the running test sees.
    juce::File settingsFile() const
    {
        const auto dataHome = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
        return dataHome.getChildFile ("Quellmar/LumoraRC/1/GuiSettings.txt");
    }

    juce::File logOf (const std::string& logName) const
    {
        // Uses the same data home as the settings file, so the logs of one test land beside its
        // settings.
        return logFile (juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})), logName);
    }

    ProductDesign design;
    // Declared after the design, so the design is built first and outlives the record that points
    // at it.
    GlobalData data { &design };
};

using RequestMember = RequestFlag GlobalData::*;

// Names paired with member pointers let one loop check every request flag, with SCOPED_TRACE
// naming any flag that fails.
const std::pair<const char*, RequestMember> requestFlags[] {
    { "deviceInfoRequest", &GlobalData::deviceInfoRequest },
    { "refreshDeviceInfoRequest", &GlobalData::refreshDeviceInfoRequest },
    { "usualDeviceMissingDialogRequest", &GlobalData::usualDeviceMissingDialogRequest },
    { "presetDeviceMissingDialogRequest", &GlobalData::presetDeviceMissingDialogRequest },
    { "chooseDeviceDialogRequest", &GlobalData::chooseDeviceDialogRequest },
    { "allOccupiedDialogRequest", &GlobalData::allOccupiedDialogRequest },
    { "askMasterForDevicesRequest", &GlobalData::askMasterForDevicesRequest },
    { "repaintRequest", &GlobalData::repaintRequest },
    { "relayoutRequest", &GlobalData::relayoutRequest },
    { "repaintAllRequest", &GlobalData::repaintAllRequest },
    { "knobResolutionChanged", &GlobalData::knobResolutionChanged },
    { "brightnessChanged", &GlobalData::brightnessChanged },
    { "fpsChanged", &GlobalData::fpsChanged },
    { "bypassChanged", &GlobalData::bypassChanged },
    { "hz60Changed", &GlobalData::hz60Changed },
    { "hz120Changed", &GlobalData::hz120Changed },
    { "eqCompChanged", &GlobalData::eqCompChanged },
    { "sendAllKnobsRequest", &GlobalData::sendAllKnobsRequest },
    { "presetSaved", &GlobalData::presetSaved },
    { "savePresetRequest", &GlobalData::savePresetRequest },
    { "loadPresetRequest", &GlobalData::loadPresetRequest },
};
}

LUMORA_THREADED_SUITE (GlobalDataFixture);

TEST_F (GlobalDataFixture, StartsWithTheDocumentedDefaults)
{
    EXPECT_EQ (data.productDesign, &design);
    EXPECT_EQ (data.guiState, GuiPage::start);
    EXPECT_EQ (data.fps, 30);
    // Matches 30 fps: 1000 / 30 ms is 33.3, kept as whole milliseconds.
    EXPECT_EQ (data.framePeriodMs, 33);
    EXPECT_FLOAT_EQ (data.sizeFactor, 0.1f);
    EXPECT_FLOAT_EQ (data.knobResolution, 0.001f);
    EXPECT_TRUE (data.zeroPreset);
    EXPECT_TRUE (data.deviceFinderRunning);
    EXPECT_TRUE (data.deviceCheckIdle);

    // Each atomic is loaded once into the list, so the loop checks a snapshot.
    for (bool flag : { data.deviceConnected.load(), data.devicePendingChoice.load(), data.broadcastRunning.load(), data.knobFilmStripCached.load(), data.monoMode.load(), data.deactivated.load(), data.deviceCheckerStarted.load(), data.pleaseExit.load() })
        EXPECT_FALSE (flag);

    for (int count : { data.devicePort.load(), data.searchBusy.load(), data.answerCount.load(), data.devicesFoundCount.load(), data.foundIpCount.load(), data.usedIpSlotCount.load(), data.freeIpCount.load(), data.settingsFolderNumber.load(), data.bypass.load(), data.hz60.load(), data.hz120.load(), data.eqComp.load() })
        EXPECT_EQ (count, 0);

    for (const auto& [name, flag] : requestFlags)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE ((data.*flag).isRaised());
    }

    for (auto* list : { &data.broadcastIps, &data.freeIps, &data.answerIps, &data.foundIps, &data.foundSerials, &data.deviceNames, &data.usedIps })
        for (const auto& entry : list->getAll())
            EXPECT_TRUE (entry.empty());

    for (size_t i = 0; i < data.parameterChanged.size(); ++i)
    {
        EXPECT_FALSE (data.parameterChanged[i].isRaised());
        EXPECT_EQ (data.parameterValues[i], 0.0f);
    }

    EXPECT_TRUE (data.deviceIp.get().empty());
    EXPECT_TRUE (data.deviceSerial.get().empty());
    EXPECT_TRUE (data.presetSaveName.get().isEmpty());
    // The stamp is taken when the record is built; the 5 s margin allows for a slow machine
    // between construction and this line.
    EXPECT_NEAR (static_cast<double> (data.lastKnobRequestTime), static_cast<double> (juce::Time::currentTimeMillis()), 5000.0);
}

// A flag counts raises only as "raised or not": two raises give exactly one successful take.
TEST_F (GlobalDataFixture, ServesARequestOnceHoweverOftenItWasRaised)
{
    for (const auto& [name, member] : requestFlags)
    {
        SCOPED_TRACE (name);
        auto& flag = data.*member;

        EXPECT_FALSE (flag.take());
        EXPECT_FALSE (flag.isRaised());

        flag.raise();
        flag.raise();
        EXPECT_TRUE (flag.take());
        EXPECT_FALSE (flag.take());
    }
}

// The setter stores the name and raises savePresetRequest, and the consumer reads the name only
// after taking that flag. Each of the 2000 rounds checks that the name it reads is already the one
// just announced.
TEST_F (GlobalDataFixture, HandsAValueOverBeforeItsFlagAcrossThreads)
{
    constexpr int rounds = 2000;
    std::atomic<int> served { 0 };

    // The producer announces each name only after the previous one was served, as the preset page does.
    std::thread producer ([this, &served]
                          {
        for (int i = 1; i <= rounds; ++i)
        {
            // Round i waits for served to reach i - 1, so at most one announcement is ever
            // outstanding: round 1 starts at once, round 2 waits for served = 1.
            while (served < i - 1)
                std::this_thread::yield();
            data.SetPresetSaveName ("preset " + juce::String (i));
        } });

    // Both sides let the other run while they wait: spinning through whole time slices made the
    // rounds take tens of seconds on a busy machine with fewer cores than busy threads.
    for (int i = 1; i <= rounds;)
    {
        if (data.savePresetRequest.take())
        {
            EXPECT_EQ (data.presetSaveName.get(), "preset " + juce::String (i));
            // Sets served to i before i advances, which releases the producer's next round.
            served = i++;
        }
        else
        {
            std::this_thread::yield();
        }
    }

    producer.join();
}

// Each list has slots 0 to 98: 99, 100, 100000 and -1 must be dropped without touching any slot.
// Reading past either end gives an empty string.
TEST_F (GlobalDataFixture, ListSettersIgnoreIndexesOutsideTheList)
{
    using Setter = void (GlobalData::*) (int, const std::string&);
    // SetFoundName writes into answerIps, not into a list of names.
    const std::pair<Setter, GlobalData::List GlobalData::*> setters[] {
        { &GlobalData::SetFoundName, &GlobalData::answerIps },
        { &GlobalData::SetFoundIp, &GlobalData::foundIps },
        { &GlobalData::SetBroadcastIp, &GlobalData::broadcastIps },
        { &GlobalData::SetFoundSerial, &GlobalData::foundSerials },
        { &GlobalData::SetUsedIp, &GlobalData::usedIps },
    };

    for (const auto& [setter, list] : setters)
    {
        for (int index : { -1, 99, 100, 100000 })
            (data.*setter) (index, "10.0.0.9");

        (data.*setter) (0, "first");
        (data.*setter) (98, "last");

        // front and back are slots 0 and 98, so the list holds exactly 99 entries.
        const auto all = (data.*list).getAll();
        EXPECT_EQ (all.front(), "first");
        EXPECT_EQ (all.back(), "last");
        EXPECT_EQ (std::count (all.begin(), all.end(), "10.0.0.9"), 0);
        EXPECT_EQ ((data.*list).get (99), "");
        EXPECT_EQ ((data.*list).get (-1), "");
    }
}

// Every persisting setter rewrites all six lines, with the other fields taken from the record's
// current values.
TEST_F (GlobalDataFixture, PersistingSettersRewriteThePreferencesFileWithTheNewValue)
{
    const std::pair<const char*, std::function<void()>> setters[] {
        { "SetSize", [this]
          { data.SetSize (0.1f); } },
        { "SetKnobResolution", [this]
          { data.SetKnobResolution (0.001f); } },
        { "SetZeroPreset", [this]
          { data.SetZeroPreset (true); } },
    };

    // Even an unchanged value is written.
    for (const auto& [name, set] : setters)
    {
        SCOPED_TRACE (name);
        // Deleting first proves that each setter creates the file itself, even when the value it
        // writes equals the default.
        settingsFile().deleteFile();
        set();
        EXPECT_EQ (readText (settingsFile()),
                   "Size = 0.1;\nKnob Resolution = 0;\nSerial = ;\nFPS = 30;\nZeroPreset = 1;\nMonoMode = 0;\n");
    }

    data.SetSize (0.5f);
    // Knob Resolution is written as a whole number: 7.9 becomes 7, and the default 0.001 becomes
    // 0.
    data.SetKnobResolution (7.9f);
    data.SetZeroPreset (false);
    EXPECT_EQ (readText (settingsFile()),
               "Size = 0.5;\nKnob Resolution = 7;\nSerial = ;\nFPS = 30;\nZeroPreset = 0;\nMonoMode = 0;\n");
}

// SetSerial changes only the record; the file keeps its old text until a setter that persists
// runs.
TEST_F (GlobalDataFixture, SerialReachesTheFileOnlyWithTheNextPersistingSetter)
{
    data.SetSize (0.2f);
    const auto before = readText (settingsFile());

    data.SetSerial ("LRC-0042");
    EXPECT_EQ (readText (settingsFile()), before);

    data.SetSize (0.3f);
    EXPECT_EQ (readText (settingsFile()),
               "Size = 0.3;\nKnob Resolution = 0;\nSerial = LRC-0042;\nFPS = 30;\nZeroPreset = 1;\nMonoMode = 0;\n");
}

TEST_F (GlobalDataFixture, FpsChangedWritesOnlyWhenTheFlagWasRaised)
{
    // With the flag down, nothing is written: the file does not exist yet when the test starts.
    EXPECT_FALSE (data.FpsChanged());
    EXPECT_FALSE (settingsFile().exists());

    data.fps = 60;
    data.fpsChanged.raise();
    // Taking the raised flag writes the file with the current fps. The second call finds the flag
    // down again and returns false.
    EXPECT_TRUE (data.FpsChanged());
    EXPECT_NE (readText (settingsFile()).find ("FPS = 60;\n"), std::string::npos);
    EXPECT_FALSE (data.FpsChanged());
}

TEST_F (GlobalDataFixture, FinderDoneAndPleaseExitLogEveryCall)
{
    const auto countLines = [] (const std::string& text, const std::string& prefix)
    {
        int count = 0;
        // Searching again from pos + 1 counts every occurrence of the prefix, one per logged call.
        for (auto pos = text.find (prefix); pos != std::string::npos; pos = text.find (prefix, pos + 1))
            ++count;
        return count;
    };

    data.SetDeviceFinderDone();
    data.SetDeviceFinderDone();
    EXPECT_FALSE (data.deviceFinderRunning);
    // Each log line starts with a level, then the message, then the source file, joined by ":::".
    EXPECT_EQ (countLines (readText (logOf ("LumoraRC")), "100:::device finder done gesetzt:::GlobalData.cpp:::"), 2);

    data.SetPleaseExit();
    EXPECT_TRUE (data.pleaseExit);
    // The exit notice goes to a different log from the finder notice, at level 0.
    EXPECT_EQ (countLines (readText (logOf ("Pellido")), "0:::Please quit right now!:::GlobalData.cpp:::"), 1);
}

// waitUntilClear returns true only when the flag is cleared. Setting pleaseExit or a stop request
// makes it return false instead.
TEST_F (GlobalDataFixture, ChoiceWaitEndsOnTheAnswerAndOnShutdownWithoutLookingAgain)
{
    // Each single wait lasts as long as the whole test may: only a wake-up can end it in time.
    constexpr auto neverLooksAgain = std::chrono::hours (1);

    enum class End
    {
        answer,
        pleaseExit,
        stopRequest
    };

    for (const auto end : { End::answer, End::pleaseExit, End::stopRequest })
    {
        SCOPED_TRACE (static_cast<int> (end));
        // A fresh record per case keeps a pleaseExit set in one case from ending the next case's
        // wait.
        GlobalData fresh { &design };
        fresh.devicePendingChoice = true;

        std::atomic<bool> waiting { false };
        // -1 marks that the wait has not returned yet; 1 and 0 are its two results.
        std::atomic<int> result { -1 };
        std::jthread waiter ([&] (std::stop_token stop)
                             {
                                 waiting = true;
                                 result = fresh.devicePendingChoice.waitUntilClear (stop, fresh.pleaseExit, neverLooksAgain) ? 1 : 0; });
        // Setting waiting happens just before the call, so the change below may come before the
        // wait blocks. The wait must still see it.
        ASSERT_TRUE (waitUntil ([&]
                                { return waiting.load(); }));

        switch (end)
        {
            case End::answer:
                fresh.devicePendingChoice = false;
                break;
            case End::pleaseExit:
                fresh.SetPleaseExit();
                break;
            case End::stopRequest:
                waiter.request_stop();
                break;
        }

        // jthread requests a stop and joins at the end of each loop pass, so no waiter outlives
        // its record.
        ASSERT_TRUE (waitUntil ([&]
                                { return result.load() != -1; }));
        EXPECT_EQ (result.load(), end == End::answer ? 1 : 0);
    }

    // An answer given before the wait began ends it at once.
    data.devicePendingChoice = false;
    // A default stop token can never be stopped, so only the already cleared flag lets this
    // return, and it returns true without waiting.
    EXPECT_TRUE (data.devicePendingChoice.waitUntilClear ({}, data.pleaseExit, neverLooksAgain));
}
