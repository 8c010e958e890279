#pragma once

#include "StateMessage.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

/** The unit's rows as last received, and whether they still describe the unit. Rows that were on
    their way before the last upload was answered, or before the processor turned to another unit,
    describe a unit that no longer is: taken over, they would undo the upload or carry the old
    unit's values to the new one. A receive or request takes a ticket when it starts; its rows
    count only while no upload or change of unit came after that.

    The unit marks a control turned on it as changed for a few of its messages only. Rows that come
    after a gap in what was heard (the port's holder ended or stalled, the receive was late) may no
    longer carry the mark of a turn made in the gap: the controls whose value differs from the
    rows heard before the gap are kept as turned in it, until the synchronisation takes them. The
    first rows after a stall may be old ones that the stalled holder of the port still passes on,
    so the rows of a while after the gap compare with those before it too. */
class UnitRows
{
public:
    using Rows = StateMessage::Rows;
    using Ticket = std::uint64_t;
    using Clock = std::chrono::steady_clock;

    /** Rows that come this long after the ones before count as coming after a gap: shorter than
        the unit marks a turned control, so that no mark can be missed unseen. */
    static constexpr std::chrono::milliseconds gap { 150 };
    /** Rows that come this soon after a gap still compare with those heard before it. */
    static constexpr std::chrono::milliseconds settleAfterGap { 1000 };

    /** The controls that changed without the unit's mark across a gap. */
    struct TurnedInGap
    {
        std::array<bool, StateMessage::rowCount> controls {};
        Rows before {}; // the last rows heard before the gap
        Clock::time_point heardBefore; // when they came
    };

    /** Taken when a receive or request starts. */
    Ticket ticket() const;

    /** Stores rows read by the receive or request of this ticket; rows of an outdated ticket are
        dropped. True when they were stored. */
    bool store (const Rows& rows, Ticket ticket, Clock::time_point now = Clock::now());

    /** The controls turned in gaps since the last call, and forgets them; nothing when none. */
    std::optional<TurnedInGap> takeTurnedInGap();

    Rows get() const;

    /** True when the stored rows arrived since the last upload and change of unit and describe the
        unit's controls (the first row has a real range). */
    bool areCurrent() const;

    /** True while nothing came after the ticket: no upload, none on its way, no change of unit. */
    bool isCurrent (Ticket ticket) const;

    /** The rows stored so far no longer count; for a change of unit. */
    void invalidate();

    /** An upload is on its way: until it has been answered, no rows count. */
    void beginUpload();
    void endUpload();

private:
    mutable std::mutex mutex;
    Rows rows {};
    Ticket epoch = 1;
    Ticket rowsTicket = 0;
    int uploadsOnTheirWay = 0;
    struct HeardBeforeGap
    {
        Rows rows {};
        Clock::time_point heard;
        Clock::time_point comparedUntil;
    };

    void noteTurnsInGap (const Rows& newRows);

    std::optional<Clock::time_point> storedAt; // when the rows came, unless they no longer count
    std::optional<HeardBeforeGap> beforeGap; // while rows after a gap compare with those before it
    std::optional<TurnedInGap> turnedInGap;
};
