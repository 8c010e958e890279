#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace platform
{
/** What a path names on the disk. On Linux a link counts as what it leads to when that is a folder
    or a regular file (renaming and deleting still act on the link); any other link is `other`, like
    FIFOs, devices and sockets, whose reading could block. On Windows links are `other`. */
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
    through the framework's strings. Empty when the folder cannot be read.
    On Linux a link to a folder or a regular file is taken as that kind, as entryKind takes it. */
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

/** Deletes one regular file, or a link that entryKind takes for one: the link, never its target.
    A folder or anything else is refused and left as it is. */
bool removeRegularFile (const juce::File& file);

/** True when both paths lead to one and the same file on the disk. */
bool isSameFile (const juce::File& first, const juce::File& second);

/** The content of a regular file of at most maxBytes. The file is opened without waiting (on
    Linux through a link, on Windows never through one) and refused unless what was opened is a
    regular file, so a FIFO or device that took its place is never read. */
std::optional<std::string> readRegularFile (const juce::File& file, size_t maxBytes);
}
