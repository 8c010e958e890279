/*
 * Makes each X query the harness needs on a short-lived connection of its own to the display named
 * by DISPLAY. That connection is opened and closed within the call and is separate from the one
 * the framework uses. prepare must run first, before any other Xlib use in the process. The other
 * functions can then be called at any time. They read pixels, find top-level windows by title,
 * send wake events to every window and compare the input focus with the window under the pointer.
 */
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
    // XInitThreads only takes effect as the first Xlib call in the process, which is why prepare
    // must run before the framework opens its display.
    XInitThreads();
    // The handler is process-wide. Returning 0 ignores every protocol error instead of letting
    // Xlib's default handler end the program.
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

std::optional<WindowArea> findWindow (const std::string& title)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return std::nullopt;

    std::optional<WindowArea> found;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;

    // Without a window manager the top-level windows are the root window's own children.
    if (XQueryTree (display, DefaultRootWindow (display), &rootReturn, &parent, &children, &count) != 0)
    {
        // XQueryTree lists children from the bottom of the stacking order upward, and the loop
        // stops at the first viewable match.
        for (unsigned i = 0; i < count && ! found; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;

            // The framework stores titles as UTF-8 text properties: compare their bytes.
            XTextProperty name {};
            if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
            {
                // The comparison uses exactly nitems bytes, so it does not rely on the property
                // ending in a zero byte.
                if (title == std::string (reinterpret_cast<const char*> (name.value), name.nitems))
                    found = WindowArea { attributes.x, attributes.y, attributes.width, attributes.height };
                XFree (name.value);
            }
        }

        if (children != nullptr)
            XFree (children);
    }

    XCloseDisplay (display);
    return found;
}

void wakeEveryClient()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    XClientMessageEvent wake {};
    wake.type = ClientMessage;
    wake.format = 32;
    wake.message_type = XInternAtom (display, "LUMORA_HARNESS_WAKE", False);

    std::vector<Window> windows { DefaultRootWindow (display) };
    // The tree is walked breadth first by index, not by iterator, because inserting the children
    // can reallocate the vector being walked.
    for (size_t i = 0; i < windows.size(); ++i)
    {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree (display, windows[i], &rootReturn, &parent, &children, &count) == 0)
            continue;
        windows.insert (windows.end(), children, children + count);
        if (children != nullptr)
            XFree (children);
    }

    // With no event mask, a sent event goes to the client that made the window.
    for (size_t i = 1; i < windows.size(); ++i)
    {
        wake.window = windows[i];
        XSendEvent (display, windows[i], False, NoEventMask, reinterpret_cast<XEvent*> (&wake));
    }

    XCloseDisplay (display);
}

bool keyboardFollowsPointer()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const auto root = DefaultRootWindow (display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);

    // The deepest window under the pointer, found from the root down.
    Window pointed = 0, rootReturn = 0, child = root;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    // Each XQueryPointer names the child of the current window that holds the pointer, and the
    // loop goes down until there is none. If the pointer is over the bare root, pointed stays 0
    // and the answer is false.
    while (child != 0 && XQueryPointer (display, child, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask) != 0)
        if (child != 0)
            pointed = child;

    // From the focus up to the root, looking for it.
    bool follows = false;
    // Walks from the focus up through its parents. The answer is true when the focus is the
    // pointed window or lies inside it, and it stops at the root, at PointerRoot or at no focus.
    for (auto window = focus; pointed != 0 && window != 0 && window != PointerRoot && window != root && ! follows;)
    {
        follows = window == pointed;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree (display, window, &rootReturn, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            XFree (children);
        window = parent;
    }

    XCloseDisplay (display);
    return follows;
}
}
