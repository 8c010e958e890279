#pragma once

#include "Source/unit/KnobMap.h"
#include "Source/unit/StateMessage.h"
#include "Source/unit/UnitRows.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

/** One pass of the two-way knob synchronisation, decided apart from doing it: what the pass does
    with each knob and switch, and whether a request goes now, follows from what the
    synchronisation keeps between passes and what the pass sees. KnobSync does the steps. */
namespace SyncDecision
{
using Clock = std::chrono::steady_clock;

constexpr int switchCount = 4; // Bypass, Hz60, Hz120, EqComp, in this order
constexpr int requestPacingMs = 100; // at most one request about this often

/** What the synchronisation keeps from one pass to the next. */
struct Memory
{
    std::array<float, KnobMap::slotCount> currentValues {}; // the knobs' and switches' values now
    std::array<float, KnobMap::slotCount> lastSentValues {}; // last sent or taken from the unit
    std::array<bool, KnobMap::slotCount> sendPending {}; // queued and not yet sent: survives the pacing
    StateMessage::Rows previousRows {}; // the switch rows last followed
};

/** What a pass sees besides its memory. */
struct Seen
{
    StateMessage::Rows rows {};
    std::optional<UnitRows::TurnedInGap> turnedInGap;
    int knobCount = KnobMap::knobCount;
    std::array<bool, KnobMap::knobCount> hostChanged {}; // the host set the knob's parameter
    std::array<float, KnobMap::knobCount> hostValues {}; // to this value
    std::array<std::optional<float>, KnobMap::knobCount> knobShows {}; // the unit's value the knob stands at, when known
    std::array<bool, switchCount> switchClicked {};
    bool editorOpen = false; // the window takes the host's values itself
    std::int64_t nowMs = 0; // wall time, as the last request's time is kept
    std::int64_t lastRequestMs = 0;
    bool statePending = false; // a restored state waits: no pacing
    bool senderBusy = false; // a request is still on its way
};

enum class KnobStep
{
    leave,
    takeMarkedTurn, // turned on the unit, as its mark says: the unit's value wins, the host hears of it
    takeTurnInGap, // turned on the unit while nothing was heard, the mark gone by now: the same
    send, // changed here, or still waiting to go
    takeHostValue // the host set it while no window shows the knob: moved quietly and sent
};

enum class SwitchStep
{
    leave,
    sendClick, // clicked in the window, or set by a state or preset
    sendAgain, // clicked while the last request was too recent: still to go
    followUnit // switched on the unit: the button shows it
};

struct Steps
{
    std::array<KnobStep, KnobMap::knobCount> knobs {};
    std::array<SwitchStep, switchCount> switches {};
    bool requestNow = false; // what is queued goes in one request now
};

/** Whether a knob that changed across a gap in the unit's state was turned on the unit rather than
    moved by this side: this side left it where the unit had it before the gap. */
bool wasTurnedOnUnit (const Seen& seen, size_t slot) noexcept;

Steps decide (const Memory& memory, const Seen& seen) noexcept;
}
