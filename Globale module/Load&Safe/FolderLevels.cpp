/*
 * Walks the chain outermost first, counting levels, and reports the first folder that neither
 * existed nor was created, and whether write permission was missing.
 */
#include "FolderLevels.h"

#include "platform/Folders.h"

std::optional<FolderLevelFailure> ensureFolderLevels (std::initializer_list<juce::File> chain)
{
    std::size_t level = 0;
    for (const auto& folder : chain)
    {
        const auto outcome = platform::ensureFolder (folder);
        if (outcome != platform::FolderResult::exists && outcome != platform::FolderResult::created)
            return FolderLevelFailure { level, outcome == platform::FolderResult::noRights };
        ++level;
    }
    return std::nullopt;
}
