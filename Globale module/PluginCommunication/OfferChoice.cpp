/*
 * Turns a master's offer into a decision without acting on it. unitsOffered drops blank entries,
 * and decide picks the stored unit, the user's choice, the only unit or none, in that order.
 */
#include "OfferChoice.h"

#include <algorithm>
#include <iterator>

namespace OfferChoice
{
std::vector<std::string> unitsOffered (const std::vector<std::string>& offer)
{
    std::vector<std::string> units;
    std::copy_if (offer.begin(), offer.end(), std::back_inserter (units), [] (const std::string& address)
                  { return ! address.empty(); });
    return units;
}

Decision decide (const std::vector<std::string>& units, bool freeUnits, const std::string& stored)
{
    // The stored unit wins only in an offer of free units, and only when it is offered.
    // allOccupied is always !freeUnits.
    if (freeUnits && ! stored.empty() && std::find (units.begin(), units.end(), stored) != units.end())
        return { Take::storedUnit, stored, {}, false };

    if (units.size() > 1)
        return { Take::usersChoice, {}, units, ! freeUnits };

    if (units.size() == 1)
        return { Take::onlyUnit, units.front(), {}, ! freeUnits };

    return { Take::none, {}, {}, ! freeUnits };
}
}
