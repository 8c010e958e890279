#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Opens web pages in the user's default browser. Tests put an opener of their own in place, to
    see the address instead of starting a browser. */
class WebBrowser
{
public:
    using Opener = std::function<void (const juce::URL& page)>;

    static void open (const juce::URL& page);

    /** Replaces the opener (an empty one restores the browser) and answers the one it replaced. */
    static Opener setOpener (Opener opener);
};
