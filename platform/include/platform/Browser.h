#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Opens a web page in the user's default browser. The address reaches the browser as one
    argument and never passes through a shell, and the host is left with no process to wait for.
    False when nothing could be started. */
bool openInBrowser (const juce::URL& page);
}
