#pragma once

#include "Source/unit/UnitLink.h"

#include "UnitSimulator.h"
#include "Wait.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace lumora::test
{
/** One row of the unit's state: value, maximum, minimum, unused, changed mark. */
using UnitRow = std::array<int, 5>;

/** The unit's state message as it sends it: 14 rows and the meter level. */
inline std::string makeStateText (const std::array<UnitRow, 14>& rows, int meter)
{
    std::string text = "{\"state\":[";
    for (size_t r = 0; r < rows.size(); ++r)
    {
        text += r == 0 ? "[" : ",[";
        for (size_t c = 0; c < 5; ++c)
            text += std::to_string (rows[r][c]) + (c < 4 ? ", " : "]");
    }
    return text + "],\"meter\": " + std::to_string (meter) + "}";
}

/** A unit whose every control ranges 0..100 and stands at 0; switches range 0..1. */
inline std::array<UnitRow, 14> plainRows()
{
    std::array<UnitRow, 14> rows {};
    for (auto& row : rows)
        row = { 0, 100, 0, 0, 0 };
    for (int control : { 0, 10, 11, 12 })
        rows[static_cast<size_t> (control)] = { 0, 1, 0, 0, 0 };
    return rows;
}

/** Plays the unit in process: answers state receives with its current rows (or stays silent),
    applies and records every page requested, and can hold a request until the caller stops it. */
class FakeUnit : public UnitLink
{
public:
    static constexpr int port = 4000;

    struct Shared
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> pages;
        std::array<UnitRow, 14> rows {};
        bool silent = false;
        bool reachable = true;
        bool holdRequests = false;
        std::chrono::milliseconds firstKnobHold { 0 }; // the next "/knob?" is applied this much later
        int statePeriod = 1; // a state message reaches every statePeriod-th receive, the others find none
        int receives = 0;
        int reachabilityTests = 0;
    };

    explicit FakeUnit (std::shared_ptr<Shared> sharedState)
        : shared (std::move (sharedState)) {}

    std::optional<std::string> requestPage (const std::string& page, bool, std::stop_token stop) override
    {
        std::unique_lock lock (shared->mutex);
        shared->pages.push_back (page);
        shared->changed.notify_all();

        if (shared->holdRequests)
        {
            std::condition_variable_any wake;
            wake.wait (lock, stop, []
                       { return false; });
            return std::nullopt;
        }

        const auto isKnobRequest = page.rfind ("/knob?", 0) == 0;
        if (isKnobRequest && shared->firstKnobHold.count() > 0)
        {
            // Held without the lock, so the instance's other requests and receives go on meanwhile.
            const auto hold = std::exchange (shared->firstKnobHold, std::chrono::milliseconds (0));
            lock.unlock();
            std::mutex holdMutex;
            std::unique_lock holdLock (holdMutex);
            std::condition_variable_any wake;
            wake.wait_for (holdLock, stop, hold, []
                           { return false; });
            lock.lock();
        }

        if (isKnobRequest)
        {
            for (const auto& [control, value] : sim::parseKnobRequest (page))
                shared->rows[static_cast<size_t> (control)][0] = value;
            shared->changed.notify_all();
        }

        if (page == "/info")
        {
            if (shared->silent)
                return std::string();

            auto state = makeStateText (shared->rows, 0);
            state.pop_back(); // the port goes behind the meter, as the unit writes it
            return "HTTP/1.1 200 OK\r\n\r\n" + state + ", \"port\": " + std::to_string (port) + "}";
        }
        return std::string ("HTTP/1.1 200 OK\r\n\r\nOK");
    }

    std::string receiveState (std::stop_token) override
    {
        const std::scoped_lock lock (shared->mutex);
        ++shared->receives;
        if (shared->silent || shared->receives % std::max (shared->statePeriod, 1) != 0)
            return {};
        return makeStateText (shared->rows, 0);
    }

    bool isReachable (std::stop_token) override
    {
        const std::scoped_lock lock (shared->mutex);
        ++shared->reachabilityTests;
        return shared->reachable;
    }

    void setAddress (const std::string&) override {}

private:
    std::shared_ptr<Shared> shared;
};

/** The test's handle on a FakeUnit that the processor owns. */
struct FakeUnitControl
{
    std::shared_ptr<FakeUnit::Shared> shared = std::make_shared<FakeUnit::Shared>();

    std::unique_ptr<FakeUnit> makeLink() const { return std::make_unique<FakeUnit> (shared); }

    void setRows (const std::array<UnitRow, 14>& rows)
    {
        const std::scoped_lock lock (shared->mutex);
        shared->rows = rows;
    }

    /** The unit's rows as they stand, with the values that requests set. */
    std::array<UnitRow, 14> rows() const
    {
        const std::scoped_lock lock (shared->mutex);
        return shared->rows;
    }

    void set (bool FakeUnit::Shared::*field, bool value)
    {
        const std::scoped_lock lock (shared->mutex);
        (*shared).*field = value;
    }

    void holdNextKnobRequest (std::chrono::milliseconds hold)
    {
        const std::scoped_lock lock (shared->mutex);
        shared->firstKnobHold = hold;
    }

    void setStatePeriod (int receives)
    {
        const std::scoped_lock lock (shared->mutex);
        shared->statePeriod = receives;
    }

    std::vector<std::string> pages() const
    {
        const std::scoped_lock lock (shared->mutex);
        return shared->pages;
    }

    /** The "/knob?" requests so far, waiting (up to the tests' patience) for at least count of them. */
    std::vector<std::string> knobRequests (size_t count = 0) const
    {
        std::unique_lock lock (shared->mutex);
        const auto matching = [this]
        {
            std::vector<std::string> found;
            for (const auto& page : shared->pages)
                if (page.rfind ("/knob?", 0) == 0)
                    found.push_back (page);
            return found;
        };
        shared->changed.wait_for (lock, patience, [&]
                                  { return matching().size() >= count; });
        return matching();
    }

    void clearPages()
    {
        const std::scoped_lock lock (shared->mutex);
        shared->pages.clear();
    }
};
}
