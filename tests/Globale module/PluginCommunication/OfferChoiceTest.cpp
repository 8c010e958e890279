/*
 * Table test of the unit choice. unitsOffered turns the offered address slots into a list of
 * units, dropping empty slots. decide then picks from that list, given whether any unit is free
 * and which unit is stored from before.
 */
#include "Globale module/PluginCommunication/OfferChoice.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

LUMORA_FAST_TESTS;

using OfferChoice::Take;

TEST (OfferChoice, KeepsTheUnitUsedBeforeElseTakesTheOnlyOneElseAsks)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> offer;
        bool freeUnits;
        std::string stored;
        Take take;
        std::string unit;
    };
    // Preference runs as follows: the stored unit if it is offered while units are free, else a
    // single offered unit, else the user chooses among several. No addresses at all gives none.
    // When all units are in use the stored unit is ignored, but a single unit is still taken and
    // shared.
    const Case cases[] {
        { "the unit used before is free", { "10.0.0.2", "10.0.0.3" }, true, "10.0.0.3", Take::storedUnit, "10.0.0.3" },
        { "the unit used before is the only one", { "10.0.0.3" }, true, "10.0.0.3", Take::storedUnit, "10.0.0.3" },
        { "the unit used before is not free", { "10.0.0.2", "10.0.0.4" }, true, "10.0.0.3", Take::usersChoice, "" },
        { "one free unit, none used before", { "", "10.0.0.2", "" }, true, "", Take::onlyUnit, "10.0.0.2" },
        { "several free units", { "10.0.0.2", "10.0.0.4" }, true, "", Take::usersChoice, "" },
        { "no free unit", { "", "" }, true, "10.0.0.3", Take::none, "" },
        { "all in use: the unit used before counts for nothing", { "10.0.0.3", "10.0.0.4" }, false, "10.0.0.3", Take::usersChoice, "" },
        { "all in use, only one: shared", { "10.0.0.3" }, false, "", Take::onlyUnit, "10.0.0.3" },
        { "all in use, none at all", {}, false, "", Take::none, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto units = OfferChoice::unitsOffered (c.offer);
        const auto decision = OfferChoice::decide (units, c.freeUnits, c.stored);
        EXPECT_EQ (decision.take, c.take);
        EXPECT_EQ (decision.unit, c.unit);
        // allOccupied is just the inverse of the free-units flag.
        EXPECT_EQ (decision.allOccupied, ! c.freeUnits);
        if (c.take == Take::usersChoice)
        {
            // A user's choice is offered the whole list unitsOffered produced, unfiltered.
            EXPECT_EQ (decision.choices, units);
        }
    }
}
