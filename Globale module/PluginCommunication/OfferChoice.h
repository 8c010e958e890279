#pragma once

#include <string>
#include <vector>

/** What a further instance does with the units its master offers it, decided apart from doing
    it: the unit it used before when that one is free, the only unit offered, the user's choice
    among several, or none. */
namespace OfferChoice
{
enum class Take
{
    storedUnit, // the unit this instance used before is among the free ones: it stays with it
    onlyUnit, // one unit is offered: taken without asking
    usersChoice, // several are offered: the window asks
    none // nothing is offered: the search ends without a unit
};

struct Decision
{
    Take take = Take::none;
    std::string unit; // for storedUnit and onlyUnit
    std::vector<std::string> choices; // for usersChoice
    bool allOccupied = false; // the offer holds every unit, none of them free
};

/** The addresses of an offer, empty entries left out. */
std::vector<std::string> unitsOffered (const std::vector<std::string>& offer);

/** For an offer of the free units, stored is the unit the instance used before (empty when none);
    an offer of every unit, made when none is free, leaves it aside. */
Decision decide (const std::vector<std::string>& units, bool freeUnits, const std::string& stored);
}
