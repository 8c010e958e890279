#pragma once

#include <cstdint>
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
}
