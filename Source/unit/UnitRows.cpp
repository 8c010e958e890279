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
    if (storedAt.has_value() && rowsTicket == ticket && now - *storedAt > gap && rowsHaveArrived (rows) && rowsHaveArrived (newRows))
    {
        for (size_t c = 0; c < newRows.size(); ++c)
        {
            if (newRows[c][StateMessage::changed] != 0.0f || newRows[c][StateMessage::value] == rows[c][StateMessage::value])
                continue;

            if (! turnedInGap.has_value())
                turnedInGap = TurnedInGap { {}, rows, *storedAt };
            turnedInGap->controls[c] = true;
        }
    }

    rows = newRows;
    rowsTicket = ticket;
    storedAt = now;
    return true;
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
}

void UnitRows::beginUpload()
{
    const std::scoped_lock lock (mutex);
    ++uploadsOnTheirWay;
    ++epoch;
    turnedInGap.reset();
}

void UnitRows::endUpload()
{
    // Whatever was received while the upload travelled may show the unit before it took it.
    const std::scoped_lock lock (mutex);
    if (uploadsOnTheirWay > 0)
        --uploadsOnTheirWay;
    ++epoch;
}
