#pragma once

/** The preferences as the window uses them, whatever a settings file or another window stored:
    no zero or negative timer period and no interval that is not a number. */

/** The knobs' step for a resolution of 1..1000 (a tenth of a thousandth of it); 0, continuous,
    for 0, a negative value or one that is no number; at most 0.1. */
double knobIntervalFor (float knobResolution) noexcept;

/** A timer period of 8..1000 ms; 33 ms for a value that is no period. */
int usableFramePeriodMs (int framePeriodMs) noexcept;
