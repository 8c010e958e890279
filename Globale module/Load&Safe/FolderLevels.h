#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <initializer_list>
#include <optional>

/** The first folder of a chain that could not be made, and why. */
struct FolderLevelFailure
{
    std::size_t level; // its place in the chain, 0 for the outermost
    bool noRights; // the user may not write where it has to go; otherwise making it failed
};

/** Makes sure that each folder of a chain of nested folders exists, outermost first, and stops
    at the first one that cannot be made. */
std::optional<FolderLevelFailure> ensureFolderLevels (std::initializer_list<juce::File> chain);
