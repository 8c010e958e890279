#include "Source/PluginProcessor.h"
#include "Source/unit/KnobMap.h"
#include "Source/unit/UnitRows.h"
#include "support/FakeUnit.h"
#include "support/OwnTime.h"
#include "support/ThreadedSuite.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

using namespace lumora::test;

namespace
{
/** Remembers what the host hears of parameter changes. */
struct HostEars : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        const std::scoped_lock lock (mutex);
        heard.emplace_back (index, value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::pair<int, float>> changes()
    {
        const std::scoped_lock lock (mutex);
        return heard;
    }

    std::mutex mutex;
    std::vector<std::pair<int, float>> heard;
};

/** A range of the unit's controls. */
struct UnitRange
{
    int minimum;
    int maximum;
};

/** Ranges the unit's controls have: small ones where each step is wider than the knob's, and
    large ones with more steps than the knob has. */
constexpr UnitRange unitRanges[] { { 0, 15 }, { 0, 63 }, { 1, 8 }, { 10, 210 }, { 0, 255 } };

/** The range the table gives knob k: the ranges in turn. */
const UnitRange& rangeOfKnob (int k)
{
    return unitRanges[static_cast<size_t> (k) % std::size (unitRanges)];
}

std::string describe (const UnitRange& range, float value)
{
    return std::to_string (range.minimum) + ".." + std::to_string (range.maximum) + " at " + std::to_string (value);
}

/** How far a unit value lies from where a plug-in value falls in the range: 0.5 at most for the
    step nearest it. */
float distanceFromExact (int unitValue, const UnitRange& range, float pluginValue)
{
    const auto exact = static_cast<float> (range.minimum) + pluginValue * static_cast<float> (range.maximum - range.minimum);
    return std::abs (static_cast<float> (unitValue) - exact);
}

/** The unit's control of a knob. */
size_t controlOf (int knob) { return static_cast<size_t> (KnobMap::controlOf[static_cast<size_t> (knob)]); }

/** A processor whose unit has been found: the next tick makes first contact. */
struct ConnectedProcessor : public ::testing::Test
{
    ConnectedProcessor()
    {
        unit.setRows (rows);
        processor->setUnitLink (unit.makeLink());
        processor->addListener (&ears);
        data().devicePort = 4000;
        data().deviceConnected = true;
    }

    ~ConnectedProcessor() override
    {
        processor->removeListener (&ears);
    }

    GlobalData& data() const { return *processor->getGlobalData(); }
    float knob (int index) const { return static_cast<float> (processor->getKnob (index)->getValue()); }

    /** One pass: a tick, and the ticks that take what its waits brought, each after the workers
        ended those waits. With paced = false the last request lies long enough back to send at once. */
    void tickAndSettle (bool paced = false)
    {
        for (int tick = 0; tick < 20; ++tick)
        {
            data().lastKnobRequestTime = paced ? juce::Time::currentTimeMillis() : 0;
            processor->tick();
            ASSERT_TRUE (waitUntil ([this]
                                    { return ! processor->isSyncThreadRunning() && ! processor->isSenderRunning() && ! processor->isWaitingForUnit(); }));
            if (! processor->hasUnitAnswersToTake())
                return;
        }
        FAIL() << "the unit's answers kept coming";
    }

    /** First contact and the echoes of the unit's values that follow it. */
    void connect()
    {
        tickAndSettle();
        ASSERT_TRUE (processor->isDeviceReady());
        for (int i = 0; i < 3; ++i)
            tickAndSettle();
        unit.clearPages();
        clearHeard();
    }

    /** Gives the knobs the table's ranges, each at its minimum, and makes first contact. */
    void connectWithTheTablesRanges()
    {
        for (int k = 0; k < KnobMap::knobCount; ++k)
            rows[controlOf (k)] = { rangeOfKnob (k).minimum, rangeOfKnob (k).maximum, rangeOfKnob (k).minimum, 0, 0 };
        unit.setRows (rows);
        connect();
    }

    void clearHeard()
    {
        const std::scoped_lock lock (ears.mutex);
        ears.heard.clear();
    }

    std::string lastKnobRequest (size_t expectedCount = 1) const
    {
        const auto requests = unit.knobRequests (expectedCount);
        return requests.empty() ? std::string() : requests.back();
    }

    std::array<UnitRow, 14> rows = plainRows();
    FakeUnitControl unit;
    HostEars ears;
    std::unique_ptr<LumoraRCProcessor> processor = std::make_unique<LumoraRCProcessor>();
};
}

LUMORA_THREADED_SUITE (ConnectedProcessor);

TEST_F (ConnectedProcessor, TakesOverTheUnitsValuesOnFirstContactAndEchoesThemBack)
{
    rows[1] = { 50, 100, 0, 0, 0 }; // knob 0
    rows[3] = { 25, 100, 0, 0, 0 }; // knob 1
    rows[8] = { 300, 400, 200, 0, 0 }; // knob 8, an offset range
    rows[0] = { 1, 1, 0, 0, 0 }; // Bypass on
    rows[10] = { 1, 1, 0, 0, 0 }; // Hz60 on
    unit.setRows (rows);

    tickAndSettle();

    ASSERT_TRUE (processor->isDeviceReady());
    EXPECT_FLOAT_EQ (knob (0), 0.5f);
    EXPECT_FLOAT_EQ (knob (1), 0.25f);
    EXPECT_FLOAT_EQ (knob (8), 0.5f);
    EXPECT_FLOAT_EQ (data().parameterValues[0], 0.5f);
    EXPECT_TRUE (data().parameterChanged[0].isRaised());
    EXPECT_EQ (processor->getBypassButton()->GetState(), 1);
    EXPECT_EQ (data().bypass, 1);
    EXPECT_EQ (data().hz60, 1);
    EXPECT_EQ (processor->getHz60Button()->GetState(), 1);
    EXPECT_EQ (processor->getHz120Button()->GetState(), 0);

    // The host shows the unit's values at once.
    const auto heard = ears.changes();
    EXPECT_NE (std::find (heard.begin(), heard.end(), std::pair<int, float> (0, 0.5f)), heard.end());
    EXPECT_NE (std::find (heard.begin(), heard.end(), std::pair<int, float> (8, 0.5f)), heard.end());

    // The next pass sends the unit its own values once: knobs in index order, then the switches.
    tickAndSettle();
    EXPECT_EQ (lastKnobRequest(), "/knob?1/50/3/25/5/0/7/0/9/0/2/0/4/0/6/0/8/300/0/1/10/1/11/0/12/0");
}

TEST_F (ConnectedProcessor, SendsATurnedKnobOnceAndATurnInsideThePacingLaterWithItsLatestValue)
{
    connect();

    processor->getKnob (5)->setValue (0.25);
    tickAndSettle();
    EXPECT_EQ (lastKnobRequest(), "/knob?2/25");
    EXPECT_EQ (processor->getKnobRequest(), "/knob?2/25");

    processor->getKnob (5)->setValue (0.4);
    tickAndSettle (true);
    processor->getKnob (5)->setValue (0.6);
    tickAndSettle (true);
    EXPECT_EQ (unit.knobRequests().size(), 1u);

    tickAndSettle();
    EXPECT_EQ (lastKnobRequest (2), "/knob?2/60");

    // Nothing changed: nothing is sent.
    tickAndSettle();
    EXPECT_EQ (unit.knobRequests().size(), 2u);
}

TEST_F (ConnectedProcessor, AnswersAHostValueAtOnceAndKeepsItWhenTheTickMovesTheKnob)
{
    connect();

    const struct
    {
        int index;
        float set, answered;
    } cases[] { { 3, 0.25f, 0.25f }, { 3, 0.75f, 0.75f }, { 7, 1.5f, 1.0f }, { 8, -0.5f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.set);
        const auto before = knob (c.index);
        processor->setParameter (c.index, c.set);
        EXPECT_FLOAT_EQ (knob (c.index), before);
        EXPECT_FLOAT_EQ (processor->getParameter (c.index), c.answered);

        tickAndSettle();
        EXPECT_FALSE (data().parameterChanged[static_cast<size_t> (c.index)].isRaised());
        EXPECT_FLOAT_EQ (knob (c.index), c.answered);
        EXPECT_FLOAT_EQ (processor->getParameter (c.index), c.answered);
    }
}

TEST_F (ConnectedProcessor, NeverLosesASwitchClickOrHostValueThatFallsInsideThePacing)
{
    connect();

    // A click and a host automation value while the last request is too recent ...
    data().hz60 = 1;
    data().hz60Changed.raise();
    processor->setParameter (4, 0.7f);
    tickAndSettle (true);
    tickAndSettle (true);

    EXPECT_TRUE (unit.knobRequests().empty());
    EXPECT_FLOAT_EQ (knob (4), 0.7f); // moved at once, without telling the host
    EXPECT_TRUE (ears.changes().empty());

    // ... both still reach the unit once the pacing allows.
    tickAndSettle();
    EXPECT_EQ (lastKnobRequest(), "/knob?9/70/10/1");

    tickAndSettle();
    EXPECT_EQ (unit.knobRequests().size(), 1u);
}

TEST_F (ConnectedProcessor, MovesAKnobTheUnitChangedAndTellsTheHost)
{
    connect();

    rows[5] = { 80, 100, 0, 0, 1 }; // knob 2, marked as turned on the unit
    rows[10] = { 1, 1, 0, 0, 0 }; // Hz60 switched on the unit
    unit.setRows (rows);
    tickAndSettle(); // the receive thread brings the new rows
    tickAndSettle();

    EXPECT_FLOAT_EQ (knob (2), 0.8f);
    EXPECT_TRUE (data().knobIndicators[2]);
    EXPECT_EQ (processor->getHz60Button()->GetState(), 1);
    EXPECT_EQ (data().hz60, 0); // the button follows the unit; the stored value is the plug-in's

    const auto heard = ears.changes();
    ASSERT_FALSE (heard.empty());
    EXPECT_EQ (heard.back().first, 2);
    EXPECT_FLOAT_EQ (heard.back().second, 0.8f);

    for (const auto& request : unit.knobRequests())
        EXPECT_EQ (request.find ("/5/"), std::string::npos) << request;

    // Once the unit stops marking it, the indicator goes out.
    rows[5][4] = 0;
    unit.setRows (rows);
    tickAndSettle();
    tickAndSettle();
    EXPECT_FALSE (data().knobIndicators[2]);
}

TEST_F (ConnectedProcessor, TakesAKnobTurnedWhileNothingWasHeardUnlessThisSideChangedIt)
{
    connect();

    // Nothing is heard for longer than the unit marks a turn: a holder of the port that ended or
    // stalled. Knob 3 is turned here as the state stops, its request slow to land; the host
    // automates knob 4 meanwhile.
    unit.holdNextKnobRequest (std::chrono::milliseconds (100));
    unit.set (&FakeUnit::Shared::silent, true);
    const auto silentFrom = std::chrono::steady_clock::now();
    processor->getKnob (3)->setValue (0.3);
    tickAndSettle();
    processor->setParameter (4, 0.6f);
    while (std::chrono::steady_clock::now() < silentFrom + 2 * UnitRows::gap)
        tickAndSettle (true);

    // When the state comes again, knob 2 was turned on the unit, its mark long gone. Knobs 3 and 4
    // show other values than before as well: what this side sent, or a step the unit went through
    // on its way there.
    auto turned = unit.rows();
    turned[5] = { 80, 100, 0, 0, 0 }; // knob 2
    turned[7] = { 20, 100, 0, 0, 0 }; // knob 3
    turned[9] = { 80, 100, 0, 0, 0 }; // knob 4
    unit.setRows (turned);
    clearHeard();
    unit.set (&FakeUnit::Shared::silent, false);
    for (int i = 0; i < 4; ++i)
        tickAndSettle();

    EXPECT_FLOAT_EQ (knob (2), 0.8f) << "the turn made while nothing was heard was lost";
    const auto heard = ears.changes();
    EXPECT_NE (std::find (heard.begin(), heard.end(), std::pair<int, float> (2, 0.8f)), heard.end()) << "the host did not hear of it";
    EXPECT_FALSE (data().knobIndicators[2]) << "the lamp shows only what the unit marks";

    EXPECT_FLOAT_EQ (knob (3), 0.3f) << "the value sent as the gap began was fought";
    EXPECT_FLOAT_EQ (knob (4), 0.6f) << "the host's value of the gap was fought";
    EXPECT_EQ (unit.rows()[9][0], 60) << "the host's value of the gap did not reach the unit";
}

TEST_F (ConnectedProcessor, SkipsUnitRowsWithoutAUsableRange)
{
    rows[3] = { 50, 0, 0, 0, 0 }; // knob 1: maximum equals minimum
    rows[7] = { 50, 10, 90, 0, 1 }; // knob 3: maximum below minimum, marked as changed
    unit.setRows (rows);
    processor->getKnob (1)->setValue (0.3);

    connect();

    tickAndSettle();
    tickAndSettle();

    for (int k = 0; k < 9; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_TRUE (std::isfinite (knob (k)));
        EXPECT_TRUE (std::isfinite (processor->getParameter (k)));
    }
    EXPECT_FLOAT_EQ (knob (1), 0.3f);
    for (const auto& [index, value] : ears.changes())
        EXPECT_TRUE (index != 3 && std::isfinite (value));

    processor->getKnob (1)->setValue (0.9);
    processor->getKnob (0)->setValue (0.5);
    tickAndSettle();
    for (const auto& request : unit.knobRequests())
    {
        EXPECT_EQ (request.find ("nan"), std::string::npos) << request;
        EXPECT_EQ (request.find ("inf"), std::string::npos) << request;
    }
    EXPECT_EQ (lastKnobRequest(), "/knob?1/50");
}

TEST_F (ConnectedProcessor, UploadsARestoredStateBeforeAnythingElse)
{
    connect();

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::XmlDocument::parse ("<Root><Knob0>0.5</Knob0><Knob4>0.25</Knob4>"
                                                                      "<Hz60>1</Hz60><Bypass>0</Bypass></Root>"),
                                           block);
    processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_TRUE (processor->isStatePending());

    // Deactivate holds the upload back.
    data().deactivated = true;
    tickAndSettle();
    EXPECT_TRUE (processor->isStatePending());
    EXPECT_TRUE (unit.knobRequests().empty());

    data().deactivated = false;
    tickAndSettle();
    EXPECT_FALSE (processor->isStatePending());
    EXPECT_EQ (unit.knobRequests().front(), "/knob?1/50/3/0/5/0/7/0/9/25/2/0/4/0/6/0/8/0/0/0/10/1/11/0/12/0");
}

TEST_F (ConnectedProcessor, KeepsARestoredValueAgainstOlderHostAutomation)
{
    connect();

    processor->setParameter (0, 0.9f); // not yet taken over when the state arrives
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::XmlDocument::parse ("<Root><Knob0>0.1</Knob0></Root>"), block);
    processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    for (int i = 0; i < 3; ++i)
        tickAndSettle();

    EXPECT_FLOAT_EQ (knob (0), 0.1f);
    for (const auto& request : unit.knobRequests())
        EXPECT_NE (request.rfind ("/knob?1/90", 0), 0u) << request;
}

TEST_F (ConnectedProcessor, ResendsTheFirstSixKnobsAfterDeactivateAndDoesNothingElseThatTick)
{
    connect();

    processor->getKnob (0)->setValue (0.5);
    data().sendAllKnobsRequest.raise();
    data().loadPresetRequest.raise();
    tickAndSettle();

    const auto pages = unit.pages();
    ASSERT_EQ (pages.size(), 1u);
    EXPECT_EQ (pages[0], "/knob?1/127.5/3/0/5/0/7/0/9/0/2/0/");
    EXPECT_TRUE (data().loadPresetRequest.isRaised());
}

TEST_F (ConnectedProcessor, SendsTheScreenBrightnessOnceAndThenShowsTheUnitsValue)
{
    rows[7] = { 12, 52, 2, 0, 0 }; // also knob 3, at 0.2 exactly
    unit.setRows (rows);
    connect();

    data().brightness = 42.7f;
    data().brightnessChanged.raise();
    tickAndSettle();

    EXPECT_EQ (lastKnobRequest(), "/knob?13/42");
    EXPECT_FLOAT_EQ (data().brightness, 12.0f);
    EXPECT_FLOAT_EQ (data().brightnessMax, 52.0f);
    EXPECT_FLOAT_EQ (data().brightnessMin, 2.0f);

    tickAndSettle();
    EXPECT_EQ (unit.knobRequests().size(), 1u);
}

TEST_F (ConnectedProcessor, DeclaresTheUnitLostAfterElevenMissingStatesOnlyWhenItIsUnreachable)
{
    connect();
    processor->setEditorOpen (true);
    data().guiState = GuiPage::main;
    unit.set (&FakeUnit::Shared::silent, true);

    for (int i = 0; i < 11; ++i)
        tickAndSettle();

    EXPECT_TRUE (data().deviceConnected);
    EXPECT_EQ (unit.shared->reachabilityTests, 1);
    EXPECT_EQ (data().guiState, GuiPage::main);

    unit.set (&FakeUnit::Shared::reachable, false);
    for (int i = 0; i < 11; ++i)
        tickAndSettle();

    EXPECT_FALSE (data().deviceConnected);
    EXPECT_EQ (data().guiState, GuiPage::notFound);
    EXPECT_TRUE (data().pageChangeRequest.isRaised());
    EXPECT_TRUE (data().repaintRequest.isRaised());

    // Without a connection the tick leaves the unit alone; found again, it picks up where it was.
    unit.set (&FakeUnit::Shared::silent, false);
    unit.clearPages();
    tickAndSettle();
    EXPECT_TRUE (unit.pages().empty());

    data().deviceConnected = true;
    processor->getKnob (3)->setValue (0.5);
    tickAndSettle();
    EXPECT_EQ (lastKnobRequest(), "/knob?7/50");
}

TEST_F (ConnectedProcessor, AsksASilentUnitAgainOnTheNextTick)
{
    unit.set (&FakeUnit::Shared::silent, true);
    tickAndSettle();

    EXPECT_FALSE (processor->isDeviceReady());
    EXPECT_EQ (unit.pages(), std::vector<std::string> { "/info" });
}

TEST_F (ConnectedProcessor, EndsWithinItsBoundWhileASenderIsStalled)
{
    connect();
    unit.set (&FakeUnit::Shared::holdRequests, true);

    processor->getKnob (0)->setValue (0.5);
    data().lastKnobRequestTime = 0;
    processor->tick();
    ASSERT_EQ (unit.knobRequests (1).size(), 1u);
    EXPECT_TRUE (processor->isSenderRunning());

    processor->removeListener (&ears);
    EXPECT_LT (OwnTime::of ([this]
                            { processor.reset(); }),
               std::chrono::milliseconds (1000));

    processor = std::make_unique<LumoraRCProcessor>();
}

TEST_F (ConnectedProcessor, NeverMovesTheUnitOnFirstContactWhateverItsRanges)
{
    // Every value of every range, nine at a time (one per knob); each batch is a unit met anew.
    std::vector<std::pair<UnitRange, int>> cases;
    for (const auto& range : unitRanges)
        for (int value = range.minimum; value <= range.maximum; ++value)
            cases.emplace_back (range, value);

    for (size_t first = 0; first < cases.size(); first += KnobMap::knobCount)
    {
        for (int k = 0; k < KnobMap::knobCount; ++k)
        {
            const auto& [range, value] = cases[std::min (first + static_cast<size_t> (k), cases.size() - 1)];
            rows[controlOf (k)] = { value, range.maximum, range.minimum, 0, 0 };
        }
        unit.setRows (rows);
        unit.clearPages();
        if (first > 0)
            data().refreshDeviceInfoRequest.raise(); // another unit: first contact again

        for (int pass = 0; pass < 4; ++pass)
            tickAndSettle();
        ASSERT_TRUE (processor->isDeviceReady());

        // Every value the unit was sent is the one it had.
        for (const auto& request : unit.knobRequests())
            for (const auto& [control, value] : lumora::sim::parseKnobRequest (request))
                EXPECT_EQ (value, rows[static_cast<size_t> (control)][0]) << "control " << control << " of " << rows[static_cast<size_t> (control)][2] << ".." << rows[static_cast<size_t> (control)][1] << " in " << request;
        EXPECT_EQ (unit.rows(), rows);
    }
}

TEST_F (ConnectedProcessor, PutsTheUnitAtTheStepNearestARestoredValue)
{
    connectWithTheTablesRanges();
    data().zeroPreset = false; // nine zeros are a state like any other here

    // Hosts save what the knobs hold: values on the knobs' grid.
    for (int hundredths = 0; hundredths <= 100; ++hundredths)
    {
        const auto saved = static_cast<float> (hundredths) / 100.0f;
        juce::XmlElement state ("Root");
        for (int k = 0; k < KnobMap::knobCount; ++k)
            state.createNewChildElement ("Knob" + juce::String (k))->addTextElement (juce::String (saved));
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (state, block);
        processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        for (int pass = 0; pass < 3; ++pass)
            tickAndSettle();
        ASSERT_FALSE (processor->isStatePending());

        const auto held = unit.rows();
        for (int k = 0; k < KnobMap::knobCount; ++k)
        {
            SCOPED_TRACE (describe (rangeOfKnob (k), saved));
            EXPECT_LE (distanceFromExact (held[controlOf (k)][0], rangeOfKnob (k), saved), 0.5f);
        }
    }
}

TEST_F (ConnectedProcessor, SendsARisingHostRampAsUnitValuesThatNeverFall)
{
    connectWithTheTablesRanges();

    // Host values off the knobs' grid, some of them inside the request pacing.
    constexpr int steps = 300;
    float hostValue = 0.0f;
    for (int i = 1; i <= steps; ++i)
    {
        hostValue = static_cast<float> (i) / static_cast<float> (steps + 1);
        for (int k = 0; k < KnobMap::knobCount; ++k)
            processor->setParameter (k, hostValue);
        tickAndSettle (i % 3 == 0);
    }
    tickAndSettle();
    tickAndSettle();

    std::map<int, std::vector<int>> received;
    for (const auto& request : unit.knobRequests())
        for (const auto& [control, value] : lumora::sim::parseKnobRequest (request))
            received[control].push_back (value);

    const auto held = unit.rows();
    for (int k = 0; k < KnobMap::knobCount; ++k)
    {
        const auto& values = received[static_cast<int> (controlOf (k))];
        SCOPED_TRACE (describe (rangeOfKnob (k), hostValue));
        ASSERT_FALSE (values.empty());
        for (size_t i = 1; i < values.size(); ++i)
            EXPECT_GE (values[i], values[i - 1]) << "request " << i;

        // Host and unit agree at the end: the unit holds the step nearest the host's value.
        EXPECT_LE (distanceFromExact (held[controlOf (k)][0], rangeOfKnob (k), hostValue), 0.5f);
    }
}

TEST_F (ConnectedProcessor, KeepsAStateRestoredBeforeFirstContactAgainstTheUnitsOlderRows)
{
    rows[1] = { 10, 100, 0, 0, 0 }; // knob 0
    unit.setRows (rows);
    unit.setStatePeriod (2); // the unit's state reaches only every other receive

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::XmlDocument::parse ("<Root><Knob0>0.8</Knob0></Root>"), block);
    processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    for (int pass = 0; pass < 4; ++pass)
        tickAndSettle();

    ASSERT_TRUE (processor->isDeviceReady());
    EXPECT_FLOAT_EQ (knob (0), 0.8f);
    EXPECT_FLOAT_EQ (processor->getParameter (0), 0.8f);
    for (const auto& [index, value] : ears.changes())
    {
        if (index == 0)
        {
            EXPECT_FLOAT_EQ (value, 0.8f);
        }
    }
    EXPECT_EQ (unit.rows()[1][0], 80);
}

TEST_F (ConnectedProcessor, KeepsAStateRestoredWhileAnOlderRequestIsStillOnItsWay)
{
    connect();
    unit.holdNextKnobRequest (std::chrono::milliseconds (300));

    processor->getKnob (0)->setValue (0.3);
    data().lastKnobRequestTime = 0;
    processor->tick();
    ASSERT_EQ (unit.knobRequests (1).size(), 1u);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::XmlDocument::parse ("<Root><Knob0>0.8</Knob0></Root>"), block);
    processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    for (int pass = 0; pass < 4; ++pass)
        tickAndSettle();
    ASSERT_TRUE (waitUntil ([this]
                            { return unit.rows()[1][0] != 0; }));

    EXPECT_FLOAT_EQ (knob (0), 0.8f);
    EXPECT_EQ (unit.rows()[1][0], 80);
}
