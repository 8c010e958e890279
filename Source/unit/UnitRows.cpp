#include "UnitRows.h"

UnitRows::Ticket UnitRows::ticket() const
{
    const std::scoped_lock lock (mutex);
    return epoch;
}

bool UnitRows::store (const Rows& newRows, Ticket ticket)
{
    const std::scoped_lock lock (mutex);
    if (ticket != epoch)
        return false;

    rows = newRows;
    rowsTicket = ticket;
    return true;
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
}

void UnitRows::beginUpload()
{
    const std::scoped_lock lock (mutex);
    ++uploadsOnTheirWay;
    ++epoch;
}

void UnitRows::endUpload()
{
    // Whatever was received while the upload travelled may show the unit before it took it.
    const std::scoped_lock lock (mutex);
    if (uploadsOnTheirWay > 0)
        --uploadsOnTheirWay;
    ++epoch;
}
