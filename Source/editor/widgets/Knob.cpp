/*
 * Keeps a flag for whether the user is dragging, and copies every slider move, quiet or notified,
 * into the value the host reads.
 */
#include "Knob.h"

Knob::Knob (int knobId)
    : id (knobId)
{
}

Knob::~Knob() = default;

void Knob::startedDragging() { dragging = true; }
void Knob::stoppedDragging() { dragging = false; }

void Knob::setValueQuietly (double newValue)
{
    setValue (newValue, juce::dontSendNotification);
    refreshValueForHost();
}

void Knob::valueChanged() { refreshValueForHost(); }
