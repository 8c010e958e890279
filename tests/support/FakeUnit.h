#pragma once

#include "Source/UnitLink.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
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
    records every page requested, and can hold a request until the caller stops it. */
class FakeUnit : public UnitLink
{
public:
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> pages;
        std::string state;
        bool silent = false;
        bool reachable = true;
        bool holdRequests = false;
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

        if (page == "/info")
            return shared->silent ? std::string() : "HTTP/1.1 200 OK\r\n\r\n" + shared->state;
        return std::string ("HTTP/1.1 200 OK\r\n\r\nOK");
    }

    std::string receiveState (std::stop_token) override
    {
        const std::scoped_lock lock (shared->mutex);
        ++shared->receives;
        return shared->silent ? std::string() : shared->state;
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

    void setRows (const std::array<UnitRow, 14>& rows, int meter = 0)
    {
        const std::scoped_lock lock (shared->mutex);
        shared->state = makeStateText (rows, meter);
    }

    void set (bool FakeUnit::Shared::*field, bool value)
    {
        const std::scoped_lock lock (shared->mutex);
        (*shared).*field = value;
    }

    std::vector<std::string> pages() const
    {
        const std::scoped_lock lock (shared->mutex);
        return shared->pages;
    }

    /** The "/knob?" requests so far, waiting up to a second for at least count of them. */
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
        shared->changed.wait_for (lock, std::chrono::seconds (1), [&]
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
