#include "platform/FileNames.h"

#include <windows.h>

#include <algorithm>

namespace platform
{
namespace
{
    size_t utf16Units (const juce::String& text)
    {
        return juce::CharPointer_UTF16::getBytesRequiredFor (text.getCharPointer()) / sizeof (juce::CharPointer_UTF16::CharType);
    }
}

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

NameLength nameLength (const juce::File& folder, const juce::String& name)
{
    // NTFS, FAT32 and exFAT all take 255 units in a name. A whole path beyond 259 opens only in
    // programs that declare themselves aware of longer paths, which most hosts do not.
    constexpr size_t longestName = 255;
    constexpr size_t longestPath = MAX_PATH - 1;

    auto folderPath = folder.getFullPathName();
    if (! folderPath.endsWithChar ('\\')) // a drive's root ends in one
        folderPath += "\\";

    const auto used = utf16Units (folderPath);
    const auto limit = used < longestPath ? std::min (longestName, longestPath - used) : 0;
    return { utf16Units (name), limit, false };
}
}
