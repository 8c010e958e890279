#include "platform/FileNames.h"

#include <climits>
#include <unistd.h>

namespace platform
{
SystemNameProblem systemNameProblem (const juce::String&)
{
    // Linux takes every byte in a name but "/" and the zero byte, which no text here holds.
    return SystemNameProblem::none;
}

NameLength nameLength (const juce::File& folder, const juce::String& name)
{
    // The folder's file system tells its own limit; a folder that does not exist yet gets the
    // usual one.
    const auto limit = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    return { name.getNumBytesAsUTF8(), limit > 0 ? static_cast<size_t> (limit) : static_cast<size_t> (NAME_MAX), true };
}
}
