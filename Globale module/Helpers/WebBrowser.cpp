/*
 * Opens a page through the opener a test put in place, else through the platform's browser.
 */
#include "WebBrowser.h"

#include "platform/Browser.h"

#include <mutex>

namespace
{
std::mutex openerMutex;
WebBrowser::Opener replacedOpener;
}

void WebBrowser::open (const juce::URL& page)
{
    Opener opener;
    {
        const std::scoped_lock lock (openerMutex);
        // Copied under the lock so the opener runs outside it, and a concurrent setOpener cannot
        // replace it in mid-call.
        opener = replacedOpener;
    }

    if (opener)
        opener (page);
    else
        platform::openInBrowser (page);
}

WebBrowser::Opener WebBrowser::setOpener (Opener opener)
{
    const std::scoped_lock lock (openerMutex);
    std::swap (replacedOpener, opener);
    return opener;
}
