#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/** The few X calls the harness makes itself, kept away from the framework's headers. */
namespace lumora::harness::xdisplay
{
/** XInitThreads and an error handler that reports instead of ending the program. */
void prepare();

/** True when the display named by DISPLAY can be opened. */
bool available();

/** The screen's pixels in the rectangle, as 0xAARRGGBB, row by row; empty when they cannot be read. */
std::vector<std::uint32_t> grab (int x, int y, int width, int height);

struct WindowArea
{
    int x = 0, y = 0, width = 0, height = 0;
};

/** Where a shown top-level window titled exactly so lies on the screen; nothing when none shows.
    Asked in this process: starting a program for it (xdotool) would hand the plug-in's open
    sockets to a child for a moment. */
std::optional<WindowArea> findWindow (const std::string& title);

/** Sends every window on the display an event that nobody acts on, so that every client's
    connection has something to read. A VST3 host on Linux has the plug-in read its X events only
    when the plug-in's connection has data, but the plug-in's other calls to the display between
    those reads (a repaint that looks for its shared-memory completions, any question to the
    server) read the connection too and queue what came with them: a click or key queued that way
    waits until more data comes, which a user's moving pointer brings at once and the harness's
    resting one never does. */
void wakeEveryClient();

/** True when keys typed now go to the window under the pointer: the X input focus is the deepest
    window there or a window inside it. */
bool keyboardFollowsPointer();
}
