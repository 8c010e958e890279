/*
 * Keeps stored preferences inside ranges the window can use, whatever value was read.
 */
#include "PreferenceLimits.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float largestResolution = 1000.0f;
constexpr int shortestPeriodMs = 8;
constexpr int longestPeriodMs = 1000;
constexpr int defaultPeriodMs = 33;
}

double knobIntervalFor (float knobResolution) noexcept
{
    if (! std::isfinite (knobResolution) || knobResolution <= 0.0f)
        return 0.0;
    // For example, 5000 gives min(5000, 1000) / 10000 = 0.1, and 250 gives 0.025.
    return static_cast<double> (std::min (knobResolution, largestResolution) / 10000.0f);
}

int usableFramePeriodMs (int framePeriodMs) noexcept
{
    // Zero or below counts as no period, not as the shortest one.
    if (framePeriodMs <= 0)
        return defaultPeriodMs;
    return std::clamp (framePeriodMs, shortestPeriodMs, longestPeriodMs);
}
