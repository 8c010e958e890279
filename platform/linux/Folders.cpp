#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{
namespace
{
    juce::String environment (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    }

    /** More levels of folders than any of ours is made below an existing one. */
    constexpr int maxFolderDepth = 16;

    /** The folder that would hold `folder`: the nearest ancestor that already exists. */
    juce::File nearestExistingAncestor (juce::File folder)
    {
        while (! folder.exists())
        {
            const auto parent = folder.getParentDirectory();
            if (parent == folder)
                break;
            folder = parent;
        }
        return folder;
    }

    bool mayCreateIn (const juce::File& existingFolder)
    {
        // Effective ids, so that a process that dropped its rights is judged by what it may do now.
        return faccessat (AT_FDCWD, existingFolder.getFullPathName().toRawUTF8(), W_OK | X_OK, AT_EACCESS) == 0;
    }
}

std::optional<juce::File> localAppDataFolder()
{
    const auto xdgDataHome = environment ("XDG_DATA_HOME");
    if (juce::File::isAbsolutePath (xdgDataHome))
        return juce::File (xdgDataHome);

    const auto home = environment ("HOME");
    if (juce::File::isAbsolutePath (home))
        return juce::File (home).getChildFile (".local").getChildFile ("share");

    return std::nullopt;
}

juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

FolderResult ensureFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return FolderResult::exists;

    const auto ancestor = nearestExistingAncestor (folder);
    if (ancestor.isDirectory() && ! mayCreateIn (ancestor))
        return FolderResult::noRights;

    // Another thread or process may make the same folders at the same moment: the framework's
    // making then stops at the first one that it finds made, one level further each time.
    for (int attempt = 0; attempt < maxFolderDepth && ! folder.isDirectory(); ++attempt)
        folder.createDirectory();

    return folder.isDirectory() ? FolderResult::created : FolderResult::cannotCreate;
}
}
