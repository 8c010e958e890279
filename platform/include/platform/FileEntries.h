#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace platform
{
/** What a path names on the disk. Links are not followed: a link is `other`, like FIFOs, devices
    and sockets, whose reading could block or lead out of the folder the user sees. */
enum class EntryKind
{
    missing,
    folder,
    regularFile,
    other
};

EntryKind entryKind (const juce::File& path);

struct FolderEntry
{
    juce::String name;
    EntryKind kind = EntryKind::missing;
};

/** The folders and regular files in a folder, in the order the system gives them; "." and ".."
    are left out, and so is everything that is not a real folder or regular file. On Windows so are
    hidden and system folders and folders with other attributes than the user's own folders carry
    (platform/EntryAttributes.h); cloud files count as regular files. Names that are
    not valid text (not UTF-8 on Linux) are left out too: they could not be shown or reached again
    through the framework's strings. Empty when the folder cannot be read. */
std::vector<FolderEntry> listFolder (const juce::File& folder);

enum class RenameResult
{
    renamed,
    targetExists,
    failed
};

/** Moves a file or folder to a new path in one step, and never replaces anything that exists at
    the new path, not even for a moment. */
RenameResult renameWithoutReplacing (const juce::File& from, const juce::File& to);

/** Deletes one regular file. A folder, a link or anything else is refused and left as it is. */
bool removeRegularFile (const juce::File& file);

/** True when both paths lead to one and the same file on the disk. */
bool isSameFile (const juce::File& first, const juce::File& second);

/** The content of a regular file of at most maxBytes. The file is opened without following a link
    and without waiting, and refused unless it is a regular file, so a FIFO or device that took
    its place is never read. */
std::optional<std::string> readRegularFile (const juce::File& file, size_t maxBytes);
}
