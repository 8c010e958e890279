/*
 * Constructs one knob component from the number it is given.
 */
#include "Knob.h"

Knob::Knob (int id)
    : knobId (id)
{
}
