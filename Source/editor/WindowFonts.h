#pragma once

/** The first text a process measures makes the framework find the system's fonts and load the
    default one, and each glyph is loaded the first time it is measured: tens of milliseconds that
    a first window would spend before its first frame. Called on the message thread at each tick
    until it returns true, this does that once per process in small steps (the typeface, then a few
    glyphs at a time), so that an instance does it long before its window opens and no tick holds
    the message thread for long. */
bool prepareWindowFonts();
