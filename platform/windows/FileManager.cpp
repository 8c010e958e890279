#include "platform/FileManager.h"

namespace platform
{
bool revealInFileManager (const juce::File& entry)
{
    if (! entry.exists())
        return false;

    // Explorer gets the path as its own argument, with the entry selected in its folder.
    entry.revealToUser();
    return true;
}
}
