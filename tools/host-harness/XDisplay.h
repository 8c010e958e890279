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
}
