/*
 * Checks decide, which turns a Memory of what was last taken and sent, and a Seen snapshot of one
 * pass, into a step for each knob, a step for each switch and whether a request goes out now.
 * Every case starts from a Pass in which nothing has changed and alters only what the case names.
 * It then reads the step for knob 2 or switch 1, while knob 0 or switch 0 must stay at leave. The
 * tables fix the precedence: a mark on the unit's row wins over a change here, and a turn in a gap
 * yields to a change made here or by the host meanwhile.
 */
#include "Source/processor/SyncDecision.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

#include <functional>

LUMORA_FAST_TESTS;

using namespace std::chrono_literals;
using namespace SyncDecision;

namespace
{
// Knob index 2 reads unit row 5, as the third entry of KnobMap::controlOf says, so these two
// constants must change together.
constexpr size_t knob = 2; // the unit's control 5
constexpr size_t control = 5;
// The tests only hand this through in turnedInGap, and no case checks its value.
const Clock::time_point heardBeforeGap { 1h };

/** A pass in which nothing happened: the knob at 0.5, sent and standing at the unit's 50. */
struct Pass
{
    // Every row reads 50 on a range 0..100 with no mark in the last column, and previousRows
    // equals the rows, so the unit shows no change. The knob's current and last sent values are
    // both 0.5 and the window shows 50, so nothing waits to go out. Ten seconds since the last
    // request keep pacing from holding anything back.
    Pass()
    {
        for (auto& row : seen.rows)
            row = { 50.0f, 100.0f, 0.0f, 0.0f, 0.0f };
        memory.currentValues[knob] = memory.lastSentValues[knob] = 0.5f;
        seen.knobShows[knob] = 50.0f;
        memory.previousRows = seen.rows;
        seen.nowMs = 10'000;
        seen.lastRequestMs = 0;
    }

    /** The unit's value of the knob changed across a gap, without its mark. */
    void turnedInGap (float value)
    {
        // Marks only control 5 as changed in the gap and keeps the rows from before the change to
        // compare with. It then writes the new value without setting the changed column, as a unit
        // turned while unheard would look.
        UnitRows::TurnedInGap gap;
        gap.controls[control] = true;
        // Copied before the value is written below, so before still holds 50 while rows hold the
        // new value; swapping the two lines would make both agree.
        gap.before = seen.rows;
        gap.heardBefore = heardBeforeGap;
        seen.turnedInGap = gap;
        seen.rows[control][StateMessage::value] = value;
    }

    Memory memory;
    Seen seen;
};
}

TEST (SyncDecision, DecidesEachKnobByWhoChangedItLast)
{
    struct Case
    {
        const char* what;
        std::function<void (Pass&)> arrange;
        KnobStep expected;
    };
    // Each case changes one thing from the quiet Pass: for example, 80 with 1 in the last column
    // is a turn on the unit carrying its mark, and a current value of 0.3 against the 0.5 last
    // sent is a change here that has not gone out.
    const Case cases[] {
        { "nothing changed", [] (Pass&) {}, KnobStep::leave },
        { "turned on the unit, as its mark says", [] (Pass& p)
          { p.seen.rows[control] = { 80.0f, 100.0f, 0.0f, 0.0f, 1.0f }; },
          KnobStep::takeMarkedTurn },
        { "the unit's mark wins over a change here", [] (Pass& p)
          {
              p.seen.rows[control] = { 80.0f, 100.0f, 0.0f, 0.0f, 1.0f };
              p.memory.currentValues[knob] = 0.3f; },
          KnobStep::takeMarkedTurn },
        { "turned on the unit in a gap", [] (Pass& p)
          { p.turnedInGap (80.0f); },
          KnobStep::takeTurnInGap },
        { "changed in a gap, and turned here meanwhile", [] (Pass& p)
          {
              // A change here (0.3 against 0.5 sent), with the window's knob unknown, means this
              // side moved it after the unit's turn, so it is sent rather than overwritten.
              p.turnedInGap (80.0f);
              p.memory.currentValues[knob] = 0.3f;
              p.seen.knobShows[knob].reset(); },
          KnobStep::send },
        { "changed in a gap, and set by the host meanwhile", [] (Pass& p)
          {
              p.turnedInGap (80.0f);
              p.seen.hostChanged[knob] = true;
              p.seen.hostValues[knob] = 0.3f; },
          KnobStep::takeHostValue },
        { "changed in a gap, the host only told of the unit's own value", [] (Pass& p)
          {
              p.turnedInGap (80.0f);
              p.seen.hostChanged[knob] = true;
              // 0.5 is the knob's own value, the unit's 50 on 0..100, so the host only echoed what
              // the knob held and the unit's turn still wins.
              p.seen.hostValues[knob] = 0.5f; },
          KnobStep::takeTurnInGap },
        { "changed in a gap, the knob standing at a value sent that the unit had not shown", [] (Pass& p)
          {
              p.turnedInGap (80.0f);
              // The window shows 30 while the unit's rows before the gap held 50, so it can't be
              // told which side moved last, and the knob is left.
              p.seen.knobShows[knob] = 30.0f; },
          KnobStep::leave },
        { "changed in a gap, where the knob stands unknown", [] (Pass& p)
          {
              p.turnedInGap (80.0f);
              p.seen.knobShows[knob].reset(); },
          KnobStep::leave },
        { "changed in a gap after the unit's own mark, still shown on its rows before it", [] (Pass& p)
          {
              p.turnedInGap (80.0f);
              // The window still shows 50, matching the rows before the gap, so the differing
              // current value does not count as a turn made here.
              p.memory.currentValues[knob] = 0.4f; // taken from the unit, not yet sent back
              p.seen.knobShows[knob] = 50.0f; },
          KnobStep::takeTurnInGap },
        { "turned in the window", [] (Pass& p)
          { p.memory.currentValues[knob] = 0.3f; },
          KnobStep::send },
        { "still waiting for the pacing", [] (Pass& p)
          { p.memory.sendPending[knob] = true; },
          KnobStep::send },
        { "set by the host, no window open", [] (Pass& p)
          { p.seen.hostChanged[knob] = true; },
          KnobStep::takeHostValue },
        { "set by the host, the window takes it itself", [] (Pass& p)
          {
              p.seen.hostChanged[knob] = true;
              p.seen.editorOpen = true; },
          KnobStep::leave },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh Pass per case keeps one case's changes out of the next.
        Pass pass;
        c.arrange (pass);
        const auto steps = decide (pass.memory, pass.seen);
        EXPECT_EQ (steps.knobs[knob], c.expected);
        EXPECT_EQ (steps.knobs[0], KnobStep::leave) << "another knob";
    }

    // A window with fewer knobs leaves the others alone.
    Pass fewer;
    // With two knobs in the window, index 2 lies outside them, so even the queued 0.3 is left.
    fewer.seen.knobCount = 2;
    fewer.memory.currentValues[knob] = 0.3f;
    EXPECT_EQ (decide (fewer.memory, fewer.seen).knobs[knob], KnobStep::leave);
}

TEST (SyncDecision, FollowsASwitchOnTheUnitUnlessOneClickedHereIsStillToGo)
{
    // Switch 1 reads unit row 10 and keeps its pending flag in the knob-indexed sendPending at
    // KnobMap::hz60Index.
    constexpr size_t hz60 = 1;
    constexpr size_t hz60Control = 10;
    struct Case
    {
        const char* what;
        // clicked is a click in the window during this pass; pending is a click already taken that
        // still waits for pacing.
        bool clicked, pending;
        // 50 is the quiet Pass's value, so only 1 stands for a switch on the unit.
        float unitValue;
        SwitchStep expected;
    };
    const Case cases[] {
        { "nothing changed", false, false, 50.0f, SwitchStep::leave },
        { "switched on the unit", false, false, 1.0f, SwitchStep::followUnit },
        { "clicked here", true, false, 50.0f, SwitchStep::sendClick },
        { "clicked here as the unit switched", true, false, 1.0f, SwitchStep::sendClick },
        { "clicked here, waiting for the pacing", false, true, 1.0f, SwitchStep::sendAgain },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Pass pass;
        pass.seen.switchClicked[hz60] = c.clicked;
        pass.memory.sendPending[static_cast<size_t> (KnobMap::hz60Index)] = c.pending;
        pass.seen.rows[hz60Control][StateMessage::value] = c.unitValue;
        const auto steps = decide (pass.memory, pass.seen);
        EXPECT_EQ (steps.switches[hz60], c.expected);
        EXPECT_EQ (steps.switches[0], SwitchStep::leave) << "another switch";
    }
}

TEST (SyncDecision, SendsWhatIsQueuedAtMostAboutEveryHundredMillisecondsAndNeverBesideAnother)
{
    struct Case
    {
        const char* what;
        bool queued;
        std::int64_t sinceLast;
        bool statePending, senderBusy;
        bool expected;
    };
    // Pacing is strict: 100 ms since the last request still holds a queued send, and 101 ms lets
    // it go. A waiting restored state overrides the pacing, and a busy sender blocks even a
    // long-due send. A last request stamped after now is not waited on.
    const Case cases[] {
        { "nothing queued", false, 1000, false, false, false },
        { "queued, long after the last request", true, 1000, false, false, true },
        { "queued, 100 ms after it", true, 100, false, false, false },
        { "queued, 101 ms after it", true, 101, false, false, true },
        { "queued too soon, but a restored state waits", true, 10, true, false, true },
        { "queued while a request is on its way", true, 1000, false, true, false },
        { "the wall clock went back", true, -5000, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Pass pass;
        pass.memory.currentValues[knob] = c.queued ? 0.3f : 0.5f;
        // The elapsed time is set through lastRequestMs = nowMs - sinceLast; for -5000 that gives
        // 15 000, five seconds after nowMs.
        pass.seen.lastRequestMs = pass.seen.nowMs - c.sinceLast;
        pass.seen.statePending = c.statePending;
        pass.seen.senderBusy = c.senderBusy;
        EXPECT_EQ (decide (pass.memory, pass.seen).requestNow, c.expected);
    }
}
