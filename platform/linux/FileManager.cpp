/*
 * Opens the folder that holds an entry, or the folder itself, with the desktop's default handler.
 */
#include "platform/FileManager.h"

#include "DetachedLaunch.h"

namespace platform
{
bool revealInFileManager (const juce::File& entry)
{
    const auto folder = entry.isDirectory() ? entry : entry.getParentDirectory();
    if (! folder.isDirectory())
        return false;

    return launchDetached ({ "xdg-open" }, folder.getFullPathName().toStdString());
}
}
