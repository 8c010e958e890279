#pragma once

#include <array>

/** The plug-in's knob and switch indexes and the unit's control numbers. A control number is also
    the row of the unit's state message that describes the control. */
namespace KnobMap
{
constexpr int knobCount = 9;
constexpr int bypassIndex = 9;
constexpr int hz60Index = 10;
constexpr int hz120Index = 11;
constexpr int eqCompIndex = 12;
constexpr int slotCount = 20;

/** Plug-in index (knobs 0..8, then Bypass, Hz60, Hz120, EqComp) to the unit's control number. */
constexpr std::array<int, slotCount> controlOf { 1, 3, 5, 7, 9, 2, 4, 6, 8, 0, 10, 11, 12 };

constexpr int brightnessControl = 13;
constexpr int brightnessRow = 7;
}
