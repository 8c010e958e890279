#pragma once

/** The first text a process measures makes the framework find the system's fonts and load the
    default one, tens of milliseconds that a first window would spend before its first frame.
    Called on the message thread, this does it once per process, so that an instance can do it
    long before its window opens. */
void prepareWindowFonts();
