#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Why this system would not keep a text as the name of one entry in a folder, beyond what no
    system takes (an empty name, "." and "..", "/", "\" and control characters). */
enum class SystemNameProblem
{
    none,
    reservedCharacter, // one of < > : " | ? *; with ":" "C:x" names a place on drive C
    droppedEnding, // a last dot or space, which Windows drops from a name
    deviceName // CON, NUL, COM1 and the like name a device in every folder, with any extension
};

SystemNameProblem systemNameProblem (const juce::String& name);

/** How long a name is for an entry of a folder, and the most the folder takes, both as the system
    counts them: on Linux bytes of UTF-8, up to the limit of the folder's file system (255 on most);
    on Windows UTF-16 units, up to 255 and to what keeps the whole path within the 259 that
    programs unaware of longer paths (most hosts) can open. */
struct NameLength
{
    size_t length = 0;
    size_t limit = 0;
    bool inBytes = true; // else in characters (UTF-16 units)
};

NameLength nameLength (const juce::File& folder, const juce::String& name);
}
