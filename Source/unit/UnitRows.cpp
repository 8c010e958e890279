#include "UnitRows.h"

#include <utility>

UnitRows::Ticket UnitRows::ticket() const
{
    const std::scoped_lock lock (mutex);
    return epoch;
}

bool UnitRows::store (const Rows& newRows, Ticket ticket, Clock::time_point now)
{
    const std::scoped_lock lock (mutex);
    if (ticket != epoch)
        return false;

    // Only rows of the same unit and epoch compare: an upload or another unit changes values too.
    const bool comparable = storedAt.has_value() && rowsTicket == ticket && rowsHaveArrived (rows) && rowsHaveArrived (newRows);
    if (! comparable)
        beforeGap.reset();
    else if (now - *storedAt > gap)
    {
        // The rows that come first after a stall may be old ones the stalled process still passed
        // on: what comes for a while after it is compared with what was heard before it.
        if (! beforeGap.has_value())
            beforeGap = HeardBeforeGap { rows, *storedAt, {} };
        beforeGap->comparedUntil = now + settleAfterGap;
    }

    if (beforeGap.has_value() && now <= beforeGap->comparedUntil)
        noteTurnsInGap (newRows);
    else
        beforeGap.reset();

    rows = newRows;
    rowsTicket = ticket;
    storedAt = now;
    return true;
}

void UnitRows::noteTurnsInGap (const Rows& newRows)
{
    for (size_t c = 0; c < newRows.size(); ++c)
    {
        if (newRows[c][StateMessage::changed] != 0.0f || newRows[c][StateMessage::value] == beforeGap->rows[c][StateMessage::value])
            continue;

        if (! turnedInGap.has_value())
            turnedInGap = TurnedInGap { {}, beforeGap->rows, beforeGap->heard };
        turnedInGap->controls[c] = true;
    }
}

std::optional<UnitRows::TurnedInGap> UnitRows::takeTurnedInGap()
{
    const std::scoped_lock lock (mutex);
    return std::exchange (turnedInGap, std::nullopt);
}

UnitRows::Rows UnitRows::get() const
{
    const std::scoped_lock lock (mutex);
    return rows;
}

bool UnitRows::areCurrent() const
{
    const std::scoped_lock lock (mutex);
    return uploadsOnTheirWay == 0 && rowsTicket == epoch && rowsHaveArrived (rows);
}

bool UnitRows::isCurrent (Ticket ticket) const
{
    const std::scoped_lock lock (mutex);
    return uploadsOnTheirWay == 0 && ticket == epoch;
}

void UnitRows::invalidate()
{
    const std::scoped_lock lock (mutex);
    ++epoch;
    turnedInGap.reset();
    beforeGap.reset();
}

void UnitRows::beginUpload()
{
    const std::scoped_lock lock (mutex);
    ++uploadsOnTheirWay;
    ++epoch;
    turnedInGap.reset();
    beforeGap.reset();
}

void UnitRows::endUpload()
{
    // Whatever was received while the upload travelled may show the unit before it took it.
    const std::scoped_lock lock (mutex);
    if (uploadsOnTheirWay > 0)
        --uploadsOnTheirWay;
    ++epoch;
    beforeGap.reset();
}
