#pragma once

/** While no window is open on Linux, the framework serves the plug-in's messages on a thread of
    its own that looks at its queue and sleeps 1 ms in between: a thousand wake-ups a second, with
    or without messages. Called on the message thread, this lets the system stretch that thread's
    sleeps by a few milliseconds, so it wakes a few hundred times a second at most and a message
    waits at most that much longer, well under a frame. A host's own thread is never changed. */
void relaxFrameworkMessageThread();
