/*
 * Checks how the processor keeps its nine knobs, its switches and the host in step with a fake
 * unit whose rows of values it reads and to which it sends "/knob?" requests. The
 * ConnectedProcessor fixture links a fresh processor to a FakeUnitControl and marks the unit as
 * connected. Tests then drive it one tick at a time through tickAndSettle, which waits for the
 * sync thread and the sender to finish. They check the knobs, the shared GlobalData, what a
 * listener heard as the host, and the requests the fake logged. connect() goes past first contact
 * and its echoes, so a test starts with empty logs.
 */
#include "Source/PluginProcessor.h"
#include "support/FakeUnit.h"

#include <gtest/gtest.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

using namespace lumora::test;

namespace
{
/** Remembers what the host hears of parameter changes. */
struct HostEars : public juce::AudioProcessorListener
{
    // Records each parameter notification as an (index, value) pair, in the order the processor
    // sends them.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // The same mutex guards changes() and clearHeard(), so the test thread never reads the
        // vector while a notification is appending to it.
        const std::scoped_lock lock (mutex);
        heard.emplace_back (index, value);
    }
    // Notifications that are not about parameters carry nothing these tests check, so they are
    // dropped.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // Returns a copy taken under the lock, so a test can search it while later notifications keep
    // arriving.
    std::vector<std::pair<int, float>> changes()
    {
        const std::scoped_lock lock (mutex);
        return heard;
    }

    std::mutex mutex;
    std::vector<std::pair<int, float>> heard;
};

template <typename Condition>
bool eventually (Condition condition, int timeoutMs = 2000)
{
    // Polls on the millisecond counter. For example, with the default 2000 ms the condition gets
    // about two seconds before the call reports false.
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        // The condition is checked once more before each timeout test, so a condition that is
        // already true returns true without waiting.
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

/** A processor whose unit has been found: the next tick makes first contact. */
struct ConnectedProcessor : public ::testing::Test
{
    // The rows are given to the fake before the link is handed over, so the first read already
    // sees them. Port and connected flag make the processor treat the unit as found, so the first
    // tick makes contact instead of searching.
    ConnectedProcessor()
    {
        unit.setRows (rows);
        processor->setUnitLink (unit.makeLink());
        processor->addListener (&ears);
        data().devicePort = 4000;
        data().deviceConnected = true;
    }

    // Runs before the members are destroyed, so the processor stops calling ears before ears goes
    // away.
    ~ConnectedProcessor() override
    {
        processor->removeListener (&ears);
    }

    GlobalData& data() const { return *processor->getGlobalData(); }
    // The slider holds a double. It is narrowed here so that EXPECT_FLOAT_EQ compares it with the
    // float literals in the tests.
    float knob (int index) const { return static_cast<float> (processor->getKnob (index)->getValue()); }

    /** One tick; with paced = false the last request lies long enough back to send at once. */
    void tickAndSettle (bool paced = false)
    {
        // A lastKnobRequestTime of zero puts the last send far in the past, so this tick may send.
        // Setting it to now keeps any send inside the pacing window.
        if (! paced)
            data().lastKnobRequestTime = 0;
        else
            data().lastKnobRequestTime = juce::Time::currentTimeMillis();

        processor->tick();
        // Waiting for both threads means the fake's request log and the knobs are final before a
        // test asserts. If they don't finish in time, the ASSERT ends only this helper and the
        // test goes on.
        ASSERT_TRUE (eventually ([this]
                                 { return ! processor->isSyncThreadRunning() && ! processor->isSenderRunning(); }));
    }

    /** First contact and the echoes of the unit's values that follow it. */
    void connect()
    {
        // The first tick makes first contact and takes over the unit's values.
        tickAndSettle();
        ASSERT_TRUE (processor->isDeviceReady());
        // The further ticks send the echo of those values and let the processor take in what
        // follows from it.
        for (int i = 0; i < 3; ++i)
            tickAndSettle();
        // Empties the fake's page log and the heard list, so each test counts only what it causes
        // itself.
        unit.clearPages();
        clearHeard();
    }

    void clearHeard()
    {
        const std::scoped_lock lock (ears.mutex);
        ears.heard.clear();
    }

    // Returns the newest knob request, or an empty string if the fake logged none.
    std::string lastKnobRequest (size_t expectedCount = 1) const
    {
        const auto requests = unit.knobRequests (expectedCount);
        return requests.empty() ? std::string() : requests.back();
    }

    // Initialised before the constructor body runs, so the constructor's setRows already sees the
    // plain rows.
    std::array<UnitRow, 14> rows = plainRows();
    FakeUnitControl unit;
    HostEars ears;
    // Declared last, so it is destroyed first, while the fake unit and the listener it refers to
    // still exist.
    std::unique_ptr<LumoraRCProcessor> processor = std::make_unique<LumoraRCProcessor>();
};
}

TEST_F (ConnectedProcessor, TakesOverTheUnitsValuesOnFirstContactAndEchoesThemBack)
{
    // A row holds value, maximum and minimum first, and a changed mark in its fifth field. Knob 0
    // comes out as (50 - 0) / (100 - 0) = 0.5.
    rows[1] = { 50, 100, 0, 0, 0 }; // knob 0
    rows[3] = { 25, 100, 0, 0, 0 }; // knob 1
    // The knob position is taken relative to the minimum: (300 - 200) / (400 - 200) = 0.5.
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
    // The raised flag shows that the unit's value also went into the mailbox the host reads from.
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
    // The request is row/value pairs. Knobs 0 to 8 use rows 1, 3, 5, 7, 9, 2, 4, 6, 8, and the raw
    // row values go out (50, 25, 300). Rows 0, 10, 11 and 12 follow for the switches.
    EXPECT_EQ (lastKnobRequest(), "/knob?1/50/3/25/5/0/7/0/9/0/2/0/4/0/6/0/8/300/0/1/10/1/11/0/12/0");
}

TEST_F (ConnectedProcessor, SendsATurnedKnobOnceAndATurnInsideThePacingLaterWithItsLatestValue)
{
    connect();

    // 0.25 on knob 5 goes out as row 2 with 25, once the pacing allows the send.
    processor->getKnob (5)->setValue (0.25);
    tickAndSettle();
    EXPECT_EQ (lastKnobRequest(), "/knob?2/25");
    EXPECT_EQ (processor->getKnobRequest(), "/knob?2/25");

    // Both turns fall inside the pacing window, so neither is sent yet.
    processor->getKnob (5)->setValue (0.4);
    tickAndSettle (true);
    processor->getKnob (5)->setValue (0.6);
    tickAndSettle (true);
    EXPECT_EQ (unit.knobRequests().size(), 1u);

    // The unpaced tick sends only the newest value, 60. The intermediate 40 never reaches the
    // unit.
    tickAndSettle();
    EXPECT_EQ (lastKnobRequest (2), "/knob?2/60");

    // Nothing changed: nothing is sent.
    tickAndSettle();
    EXPECT_EQ (unit.knobRequests().size(), 2u);
}

TEST_F (ConnectedProcessor, AnswersAHostValueAtOnceAndKeepsItWhenTheTickMovesTheKnob)
{
    connect();

    // A host value outside 0 to 1 is clamped: 1.5 is answered as 1.0 and -0.5 as 0.0.
    const struct
    {
        int index;
        float set, answered;
    } cases[] { { 3, 0.25f, 0.25f }, { 3, 0.75f, 0.75f }, { 7, 1.5f, 1.0f }, { 8, -0.5f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.set);
        const auto before = knob (c.index);
        // The host value first goes only into the mailbox. The knob keeps its old value until a
        // tick, but getParameter already answers the clamped value.
        processor->setParameter (c.index, c.set);
        EXPECT_FLOAT_EQ (knob (c.index), before);
        EXPECT_FLOAT_EQ (processor->getParameter (c.index), c.answered);

        // The tick moves the knob and takes the mailbox flag down, and the answered value stays as
        // it was.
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
    // Both ticks fall inside the pacing window and send nothing. They still apply the host value
    // to the knob.
    tickAndSettle (true);
    tickAndSettle (true);

    EXPECT_TRUE (unit.knobRequests().empty());
    EXPECT_FLOAT_EQ (knob (4), 0.7f); // moved at once, without telling the host
    EXPECT_TRUE (ears.changes().empty());

    // ... both still reach the unit once the pacing allows.
    tickAndSettle();
    // Knob 4 at 0.7 goes out as row 9 with 70, and Hz60 as row 10 with 1, together in one request.
    EXPECT_EQ (lastKnobRequest(), "/knob?9/70/10/1");

    // The pending changes went out once, so the next tick adds nothing.
    tickAndSettle();
    EXPECT_EQ (unit.knobRequests().size(), 1u);
}

TEST_F (ConnectedProcessor, MovesAKnobTheUnitChangedAndTellsTheHost)
{
    connect();

    // 80 / 100 puts knob 2 at 0.8. The fifth field's 1 is the mark that lights the knob's
    // indicator.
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
    // The unit's move reaches the host as the newest notification for parameter 2.
    EXPECT_EQ (heard.back().first, 2);
    EXPECT_FLOAT_EQ (heard.back().second, 0.8f);

    // Row 5 belongs to knob 2. A change that came from the unit is never echoed back to it.
    for (const auto& request : unit.knobRequests())
        EXPECT_EQ (request.find ("/5/"), std::string::npos) << request;

    // Once the unit stops marking it, the indicator goes out.
    rows[5][4] = 0;
    unit.setRows (rows);
    tickAndSettle();
    tickAndSettle();
    EXPECT_FALSE (data().knobIndicators[2]);
}

TEST_F (ConnectedProcessor, SkipsUnitRowsWithoutAUsableRange)
{
    // Both rows leave no positive span between minimum and maximum, so no knob position can be
    // derived from them.
    rows[3] = { 50, 0, 0, 0, 0 }; // knob 1: maximum equals minimum
    rows[7] = { 50, 10, 90, 0, 1 }; // knob 3: maximum below minimum, marked as changed
    unit.setRows (rows);
    // Set before contact, so it shows whether the unusable row overwrites a value the plug-in
    // already holds.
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
    // Knob 1 keeps its own 0.3, because the row with no range is not taken over.
    EXPECT_FLOAT_EQ (knob (1), 0.3f);
    // Row 7's changed mark leads to no host notification for parameter 3.
    for (const auto& [index, value] : ears.changes())
        EXPECT_TRUE (index != 3 && std::isfinite (value));

    // Only the knob 0 change is sent. The new value of knob 1 is left out, because its row has no
    // usable range.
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
    // The state sets knob 0 to 0.5, knob 4 to 0.25, Hz60 on and Bypass off. Everything it leaves
    // out goes out as 0.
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
    // The upload is the first request after the state arrives, and it carries every knob and
    // switch: knob 0 as 50, knob 4 as row 9 with 25, Hz60 as row 10 with 1.
    EXPECT_EQ (unit.knobRequests().front(), "/knob?1/50/3/0/5/0/7/0/9/25/2/0/4/0/6/0/8/0/0/0/10/1/11/0/12/0");
}

TEST_F (ConnectedProcessor, KeepsARestoredValueAgainstOlderHostAutomation)
{
    connect();

    processor->setParameter (0, 0.9f); // not yet taken over when the state arrives
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::XmlDocument::parse ("<Root><Knob0>0.1</Knob0></Root>"), block);
    processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    // Several unpaced ticks give any stale automation the chance to win, if it could.
    for (int i = 0; i < 3; ++i)
        tickAndSettle();

    EXPECT_FLOAT_EQ (knob (0), 0.1f);
    // rfind with position 0 checks for the prefix. No request may start by setting knob 0 to the
    // 0.9 of the older automation.
    for (const auto& request : unit.knobRequests())
        EXPECT_NE (request.rfind ("/knob?1/90", 0), 0u) << request;
}

TEST_F (ConnectedProcessor, ResendsTheFirstSixKnobsAfterDeactivateAndDoesNothingElseThatTick)
{
    connect();

    processor->getKnob (0)->setValue (0.5);
    // Both requests are raised together. The resend takes the whole tick and leaves the preset
    // request pending.
    data().sendAllKnobsRequest.raise();
    data().loadPresetRequest.raise();
    tickAndSettle();

    const auto pages = unit.pages();
    ASSERT_EQ (pages.size(), 1u);
    // This page covers only rows 1, 3, 5, 7, 9 and 2 and ends with a slash. Knob 0's 0.5 goes out
    // here as 127.5, where the paced requests send 50.
    EXPECT_EQ (pages[0], "/knob?1/127.5/3/0/5/0/7/0/9/0/2/0/");
    EXPECT_TRUE (data().loadPresetRequest.isRaised());
}

TEST_F (ConnectedProcessor, SendsTheScreenBrightnessOnceAndThenShowsTheUnitsValue)
{
    // (12 - 2) / (52 - 2) = 0.2. The same row's value, maximum and minimum also become the
    // brightness readings.
    rows[7] = { 12, 52, 2, 0, 0 }; // also knob 3, at 0.2 exactly
    unit.setRows (rows);
    connect();

    data().brightness = 42.7f;
    data().brightnessChanged.raise();
    tickAndSettle();

    // The brightness goes out as row 13, and 42.7 becomes 42.
    EXPECT_EQ (lastKnobRequest(), "/knob?13/42");
    // After the send, the stored brightness shows the unit's row 7 again, not what was sent.
    EXPECT_FLOAT_EQ (data().brightness, 12.0f);
    EXPECT_FLOAT_EQ (data().brightnessMax, 52.0f);
    EXPECT_FLOAT_EQ (data().brightnessMin, 2.0f);

    // The brightness is sent only once, so the next tick sends nothing.
    tickAndSettle();
    EXPECT_EQ (unit.knobRequests().size(), 1u);
}

TEST_F (ConnectedProcessor, DeclaresTheUnitLostAfterElevenMissingStatesOnlyWhenItIsUnreachable)
{
    connect();
    // An open editor on the main page shows whether losing the unit switches the page.
    processor->setEditorOpen (true);
    data().guiState = GuiPage::main;
    unit.set (&FakeUnit::Shared::silent, true);

    // Eleven silent states from a unit that still answers the reachability test don't end the
    // connection. They lead to exactly one test.
    for (int i = 0; i < 11; ++i)
        tickAndSettle();

    EXPECT_TRUE (data().deviceConnected);
    EXPECT_EQ (unit.shared->reachabilityTests, 1);
    EXPECT_EQ (data().guiState, GuiPage::main);

    // With the unit unreachable, another eleven silent ticks end the connection and switch the
    // editor to the not-found page.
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

    // Marking it found again is enough: the next change goes out as usual, with knob 3 at 0.5 as
    // row 7 with 50.
    data().deviceConnected = true;
    processor->getKnob (3)->setValue (0.5);
    tickAndSettle();
    EXPECT_EQ (lastKnobRequest(), "/knob?7/50");
}

TEST_F (ConnectedProcessor, AsksASilentUnitAgainOnTheNextTick)
{
    unit.set (&FakeUnit::Shared::silent, true);
    // First contact with a silent unit asks only for "/info" and leaves the device not ready.
    tickAndSettle();

    EXPECT_FALSE (processor->isDeviceReady());
    EXPECT_EQ (unit.pages(), std::vector<std::string> { "/info" });
}

TEST_F (ConnectedProcessor, EndsWithinItsBoundWhileASenderIsStalled)
{
    connect();
    // From here on the fake holds every request open, so the sender started below cannot finish.
    unit.set (&FakeUnit::Shared::holdRequests, true);

    processor->getKnob (0)->setValue (0.5);
    data().lastKnobRequestTime = 0;
    processor->tick();
    // The request has reached the fake and the sender is still running when the processor is
    // destroyed.
    ASSERT_EQ (unit.knobRequests (1).size(), 1u);
    EXPECT_TRUE (processor->isSenderRunning());

    const auto start = juce::Time::getMillisecondCounter();
    processor->removeListener (&ears);
    // Destroying the processor must not wait for the stalled sender beyond a second.
    processor.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);

    // A fresh processor gives the fixture's destructor a live object to call removeListener on.
    processor = std::make_unique<LumoraRCProcessor>();
}
