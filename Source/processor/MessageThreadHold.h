#pragma once

#include <juce_events/juce_events.h>

#include <memory>

/** True on the message thread, and while no message manager exists (nothing else can run then). */
bool isOnMessageThread();

/** Hosts build and release the processor, and restore its state, on threads of their own while
    the framework's message thread runs the timers: such a caller holds the message thread off
    while it makes or frees components. Null on the message thread itself. */
std::unique_ptr<juce::MessageManagerLock> lockMessageThreadUnlessOnIt();
