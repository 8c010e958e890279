#include "platform/FileNames.h"

namespace platform
{
SystemNameProblem systemNameProblem (const juce::String&)
{
    // Linux takes every byte in a name but "/" and the zero byte, which no text here holds.
    return SystemNameProblem::none;
}
}
