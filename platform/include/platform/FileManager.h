#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Opens the system's file manager on a folder, or on the folder that holds a file. The path
    reaches the file manager as one argument and never passes through a shell, so a name with
    quotes, ";" or "$(...)" in it is only a name. False when nothing could be started. */
bool revealInFileManager (const juce::File& entry);
}
