#pragma once

#include <array>

/** Maps the unit's meter level (0..255) to the needle value the editor turns the needle by:
    straight lines between a few calibration points. */
class MeterAngleTable
{
public:
    static constexpr int size = 256;

    MeterAngleTable();

    /** The needle value of a meter level; a level outside 0..255 gives the nearest end. */
    float operator[] (int meterLevel) const noexcept;

private:
    std::array<float, size> needleValues {};
};

/** The needle's inertia: each new value moves the needle 40 % of the way. */
class NeedleSmoother
{
public:
    float next (float target) noexcept;

private:
    float smoothed = 0.0f;
};
