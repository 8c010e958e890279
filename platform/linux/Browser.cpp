#include "platform/Browser.h"

#include "DetachedLaunch.h"

namespace platform
{
bool openInBrowser (const juce::URL& page)
{
    // The desktop's own choice first, then the browsers the framework would have tried.
    return launchDetached ({ "xdg-open", "/etc/alternatives/x-www-browser", "firefox", "mozilla", "google-chrome", "chromium-browser", "opera", "konqueror" },
                           page.toString (true).toStdString());
}
}
