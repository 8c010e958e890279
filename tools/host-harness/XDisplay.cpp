#include "XDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lumora::harness::xdisplay
{
namespace
{
    int quietErrorHandler (Display*, XErrorEvent*)
    {
        // Without a window manager the framework asks for atoms nobody owns; that is not fatal.
        return 0;
    }
}

void prepare()
{
    XInitThreads();
    XSetErrorHandler (quietErrorHandler);
}

bool available()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay (display);
    return true;
}

std::vector<std::uint32_t> grab (int x, int y, int width, int height)
{
    std::vector<std::uint32_t> pixels;
    if (width <= 0 || height <= 0)
        return pixels;

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return pixels;

    const auto root = DefaultRootWindow (display);
    if (auto* image = XGetImage (display, root, x, y, static_cast<unsigned> (width), static_cast<unsigned> (height), AllPlanes, ZPixmap))
    {
        pixels.reserve (static_cast<size_t> (width) * static_cast<size_t> (height));
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels.push_back (0xff000000u | static_cast<std::uint32_t> (XGetPixel (image, column, row) & 0xffffffu));
        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return pixels;
}
}
