#pragma once

#include "StateMessage.h"

#include <cstdint>
#include <mutex>

/** The unit's rows as last received, and whether they still describe the unit. Rows that were on
    their way before the last upload was answered, or before the processor turned to another unit,
    describe a unit that no longer is: taken over, they would undo the upload or carry the old
    unit's values to the new one. A receive or request takes a ticket when it starts; its rows
    count only while no upload or change of unit came after that. */
class UnitRows
{
public:
    using Rows = StateMessage::Rows;
    using Ticket = std::uint64_t;

    /** Taken when a receive or request starts. */
    Ticket ticket() const;

    /** Stores rows read by the receive or request of this ticket; rows of an outdated ticket are
        dropped. True when they were stored. */
    bool store (const Rows& rows, Ticket ticket);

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
};
