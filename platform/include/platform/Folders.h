#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace platform
{
/** The user's local application-data folder, or nothing when the system has none. */
std::optional<juce::File> localAppDataFolder();

/** The user's Documents folder. */
juce::File documentsFolder();

enum class FolderResult
{
    exists,
    created,
    noRights, // the user may not write where the folder has to go
    cannotCreate // the user may write there, but creating the folder failed
};

/** Makes sure that a folder exists, creating missing parents too, and tells why it could not. */
FolderResult ensureFolder (const juce::File& folder);
}
