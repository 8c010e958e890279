#include "platform/Browser.h"

namespace platform
{
bool openInBrowser (const juce::URL& page)
{
    // The shell opens the address with the default browser; nothing is left for the host to wait for.
    return page.launchInDefaultBrowser();
}
}
