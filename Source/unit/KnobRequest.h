#pragma once

#include <array>
#include <string>
#include <vector>

/** One control of a "/knob?" request: the unit's control number and the value in the unit's range. */
struct KnobPair
{
    int control = 0;
    float unitValue = 0.0f;
};

/** "/knob?c/v/c/v...": the first value as a float text (never in exponent form), every further one
    truncated to an integer. Empty when there is nothing to send. */
std::string buildKnobRequest (const std::vector<KnobPair>& pairs);

/** "/knob?13/" and the brightness truncated to an integer. */
std::string buildBrightnessRequest (float brightness);

/** The request that sends the first six knobs again after Deactivate was switched off: each value
    scaled to 0..255 and written as a float text (never in exponent form), every pair followed by "/". */
std::string buildResendRequest (const std::array<float, 6>& knobValues);
