#include "platform/FileNames.h"

namespace platform
{
SystemNameProblem systemNameProblem (const juce::String& name)
{
    if (name.containsAnyOf ("<>:\"|?*"))
        return SystemNameProblem::reservedCharacter;

    if (name.endsWithChar ('.') || name.endsWithChar (' '))
        return SystemNameProblem::droppedEnding;

    // "NUL.fxb" and "nul .txt" are the device as much as "NUL" is.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return SystemNameProblem::deviceName;

    if (stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")) && stem.getLastCharacter() >= '1' && stem.getLastCharacter() <= '9')
        return SystemNameProblem::deviceName;

    return SystemNameProblem::none;
}
}
