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
}
