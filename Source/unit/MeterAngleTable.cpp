/*
 * Builds the meter-to-needle lookup once, in the constructor, by drawing straight lines between
 * six calibration points, and then answers lookups with a clamped index. NeedleSmoother separately
 * blends each new target with its own previous output.
 */
#include "MeterAngleTable.h"

#include <cstddef>
#include <iterator>

namespace
{
struct CalibrationPoint
{
    int meterLevel;
    double needleValue;
};

constexpr CalibrationPoint calibration[] {
    { 0, -2.05 },
    { 30, -1.25 },
    { 65, -0.5 },
    { 99, 0.3 },
    { 155, 1.1 },
    { 255, 1.9 },
};
}

MeterAngleTable::MeterAngleTable()
{
    for (std::size_t segment = 0; segment + 1 < std::size (calibration); ++segment)
    {
        const auto& from = calibration[segment];
        const auto& to = calibration[segment + 1];
        // For example, levels 30..65 span -1.25..-0.5, so the slope is 0.75/35, about 0.0214, and
        // level 40 gets about -1.036.
        const auto slope = (to.needleValue - from.needleValue) / (to.meterLevel - from.meterLevel);

        // Each segment's end level is written again by the next segment, which starts there; the
        // points at 0 and 255 fill every entry.
        for (int level = from.meterLevel; level <= to.meterLevel; ++level)
            needleValues[static_cast<std::size_t> (level)] = static_cast<float> (from.needleValue + slope * (level - from.meterLevel));
    }
}

float MeterAngleTable::operator[] (int meterLevel) const noexcept
{
    if (meterLevel < 0)
        meterLevel = 0;
    if (meterLevel >= size)
        meterLevel = size - 1;
    return needleValues[static_cast<std::size_t> (meterLevel)];
}

float NeedleSmoother::next (float target) noexcept
{
    // Starting from 0, a constant target of 1 gives 0.4, 0.64, 0.784 and so on.
    smoothed = static_cast<float> (static_cast<double> (target) * 0.4 + static_cast<double> (smoothed) * 0.6);
    return smoothed;
}
