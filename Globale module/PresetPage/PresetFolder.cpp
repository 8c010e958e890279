#include "PresetFolder.h"

#include "platform/FileNames.h"
#include "platform/Files.h"

#include <algorithm>

namespace PresetFolder
{
namespace
{
    juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }

    bool isControlCharacter (juce::juce_wchar c) noexcept
    {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f);
    }

    /** Why a name is too long for an entry of the folder; counted says what was counted when it
        is not only what the user typed. */
    std::optional<juce::String> lengthProblem (const juce::File& folder, const juce::String& name, const juce::String& counted = {})
    {
        const auto length = platform::nameLength (folder, name);
        if (length.length <= length.limit)
            return std::nullopt;

        const juce::String unit (length.inBytes ? " bytes" : " characters");
        auto message = "The name is too long: a name in this folder may take at most " + juce::String (length.limit) + unit
                       + ", and this one" + counted + " takes " + juce::String (length.length) + ".";
        if (length.inBytes)
            message += " Letters with accents take two bytes each, and those of most other scripts three.";
        return message;
    }
}

std::optional<juce::String> problemWithName (const juce::String& name)
{
    const auto refused = [&name] (const char* reason)
    { return quoted (name) + " cannot be used as a name: " + reason; };

    if (name.isEmpty())
        return juce::String ("A name cannot be empty.");
    if (name == "." || name == "..")
        return refused ("it names a folder itself.");
    if (name.containsAnyOf ("/\\"))
        return refused ("it must not contain \"/\" or \"\\\".");

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (isControlCharacter (*p))
            return juce::String ("A name cannot contain control characters.");

    // The browser hides such a file, and the next save of the file it seems to belong to clears it.
    if (platform::isTemporaryFileName (name))
        return refused ("names of this form are kept for the temporary files of saves.");

    switch (platform::systemNameProblem (name))
    {
        case platform::SystemNameProblem::none:
            break;
        case platform::SystemNameProblem::reservedCharacter:
            return refused ("it must not contain any of < > : \" | ? *.");
        case platform::SystemNameProblem::droppedEnding:
            return refused ("it must not end in a dot or a space.");
        case platform::SystemNameProblem::deviceName:
            return refused ("the system keeps it for a device.");
    }

    return std::nullopt;
}

std::optional<juce::File> joinName (const juce::File& folder, const juce::String& name)
{
    // "." and ".." joined as text would name the folder itself and the one above it.
    if (folder == juce::File() || name.isEmpty() || name == "." || name == "..")
        return std::nullopt;

    auto path = folder.getFullPathName();
    if (! path.endsWithChar (juce::File::getSeparatorChar())) // a drive's or the system's root ends in one
        path += juce::File::getSeparatorString();

    // The constructor reads "~" and a drive's colon only at the start of a path, which here is
    // the folder's own; whatever else it might make of the name shows in the check below.
    const juce::File entry (path + name);
    if (entry.getParentDirectory() != folder || entry.getFileName() != name)
        return std::nullopt;

    return entry;
}

Child childNamed (const juce::File& folder, const juce::String& name)
{
    if (const auto problem = problemWithName (name))
        return { {}, *problem };

    if (const auto problem = lengthProblem (folder, name))
        return { {}, *problem };

    if (const auto entry = joinName (folder, name))
        return { *entry, {} };

    return { {}, quoted (name) + " cannot be used as a name in this folder." };
}

PresetRead readPresetFile (const juce::File& file)
{
    if (auto content = platform::readRegularFile (file, maxPresetBytes))
        return { std::move (content), {} };

    const auto name = quoted (file.getFileName());
    switch (platform::entryKind (file))
    {
        case platform::EntryKind::missing:
            return { {}, name + " no longer exists." };
        case platform::EntryKind::folder:
        case platform::EntryKind::other:
            return { {}, name + " is not a preset file." };
        case platform::EntryKind::regularFile:
            if (file.getSize() > static_cast<juce::int64> (maxPresetBytes))
                return { {}, name + " is larger than 1 MB, far larger than a preset." };
            break;
    }

    return { {}, name + " could not be read." };
}

std::vector<platform::FolderEntry> listEntries (const juce::File& folder)
{
    auto entries = platform::listFolder (folder);

    // Hidden folders are no preset folders, and a temporary file that a cut-short save left behind
    // is no preset. Files whose names merely begin with "." are listed.
    std::erase_if (entries, [] (const platform::FolderEntry& entry)
                   { return entry.kind == platform::EntryKind::folder ? entry.name.startsWithChar ('.')
                                                                      : platform::isTemporaryFileName (entry.name); });

    std::sort (entries.begin(), entries.end(), [] (const platform::FolderEntry& a, const platform::FolderEntry& b)
               {
                   const bool aIsFolder = a.kind == platform::EntryKind::folder;
                   const bool bIsFolder = b.kind == platform::EntryKind::folder;
                   if (aIsFolder != bIsFolder)
                       return aIsFolder;
                   const auto order = a.name.compareNatural (b.name);
                   return order != 0 ? order < 0 : a.name < b.name; });

    return entries;
}

Child saveTarget (const juce::File& folder, const juce::String& name)
{
    // The typed name is checked as typed: "." would pass as "..fxb".
    if (const auto problem = problemWithName (name))
        return { {}, *problem };

    if (name.contains (".fxb"))
        return childNamed (folder, name);

    const auto saved = name + ".fxb";
    if (const auto problem = lengthProblem (folder, saved, " with \".fxb\""))
        return { {}, *problem };

    return childNamed (folder, saved);
}

Outcome renameEntry (const juce::File& entry, const juce::String& newName)
{
    const auto target = childNamed (entry.getParentDirectory(), newName);
    if (target.problem.isNotEmpty())
        return { false, target.problem };

    const auto oldName = entry.getFileName();
    if (newName == oldName)
        return { true, {} };

    // The browser lists no folder whose name begins with ".": the folder would vanish from it.
    if (newName.startsWithChar ('.') && platform::entryKind (entry) == platform::EntryKind::folder)
        return { false, quoted (newName) + " cannot be used as the name of a folder: folders whose names begin with \".\" are hidden. " + quoted (oldName) + " keeps its name." };

    switch (platform::renameWithoutReplacing (entry, target.file))
    {
        case platform::RenameResult::renamed:
            return { true, {} };
        case platform::RenameResult::targetExists:
            return { false, "There is already something named " + quoted (newName) + " in this folder. " + quoted (oldName) + " keeps its name." };
        case platform::RenameResult::failed:
            break;
    }

    return { false, quoted (oldName) + " could not be renamed to " + quoted (newName) + "." };
}

Outcome deleteFile (const juce::File& file)
{
    switch (platform::entryKind (file))
    {
        case platform::EntryKind::regularFile:
            if (platform::removeRegularFile (file))
                return { true, {} };
            break;
        case platform::EntryKind::missing:
            return { false, quoted (file.getFileName()) + " no longer exists." };
        case platform::EntryKind::folder:
        case platform::EntryKind::other:
            return { false, quoted (file.getFileName()) + " is not a preset file and was not deleted." };
    }

    return { false, quoted (file.getFileName()) + " could not be deleted." };
}

PasteOutcome pasteFile (const juce::File& source, const juce::File& folder, bool replaceExisting)
{
    const auto nothingPasted = [&] (const juce::String& reason) -> PasteOutcome
    { return { PasteStatus::failed, reason + " Nothing was pasted." }; };

    if (platform::entryKind (source) != platform::EntryKind::regularFile)
        return nothingPasted ("The copied preset " + quoted (source.getFileName()) + " no longer exists.");

    if (platform::entryKind (folder) != platform::EntryKind::folder)
        return nothingPasted ("The folder " + quoted (folder.getFileName()) + " no longer exists.");

    const auto joined = joinName (folder, source.getFileName());
    if (! joined.has_value())
        return nothingPasted (quoted (source.getFileName()) + " cannot be used as a name in " + quoted (folder.getFileName()) + ".");

    // A folder on another file system, or deeper on Windows, may take shorter names.
    if (const auto problem = lengthProblem (folder, source.getFileName()))
        return nothingPasted (*problem);

    const auto target = *joined;

    if (platform::isSameFile (source, target))
        return { PasteStatus::sameFile, {} };

    switch (platform::entryKind (target))
    {
        case platform::EntryKind::missing:
            break;
        case platform::EntryKind::regularFile:
            if (! replaceExisting)
                return { PasteStatus::targetExists, {} };
            break;
        case platform::EntryKind::folder:
        case platform::EntryKind::other:
            return nothingPasted ("There is already a folder or other item named " + quoted (target.getFileName()) + " in " + quoted (folder.getFileName()) + ".");
    }

    const auto read = readPresetFile (source);
    if (! read.content.has_value())
        return nothingPasted ("The copied preset " + read.problem);

    // Through a temporary file beside the target, as a save goes: the browser never lists one that
    // a crash left, and a power cut leaves the old preset or the new one.
    const bool written = replaceExisting ? platform::replaceFileContent (target, *read.content, platform::Durability::powerCut)
                                         : platform::writeNewFile (target, *read.content, platform::Durability::powerCut);
    if (written)
        return { PasteStatus::pasted, {} };

    // Someone made a file of that name meanwhile: it is theirs, so ask again.
    if (! replaceExisting && platform::entryKind (target) == platform::EntryKind::regularFile)
        return { PasteStatus::targetExists, {} };

    return nothingPasted (quoted (source.getFileName()) + " could not be written into " + quoted (folder.getFileName()) + ".");
}

juce::String freeFolderName (const juce::File& folder)
{
    const juce::String base ("untitled folder");
    auto name = base;

    // Taken means any entry at all: a file of that name must never be mistaken for the new folder.
    for (int n = 1; platform::entryKind (childNamed (folder, name).file) != platform::EntryKind::missing; ++n)
        name = base + " " + juce::String (n);

    return name;
}

NewFolder createNewFolder (const juce::File& folder)
{
    const auto name = freeFolderName (folder);
    const auto candidate = childNamed (folder, name).file;

    if (candidate != juce::File() && candidate.createDirectory().wasOk() && platform::entryKind (candidate) == platform::EntryKind::folder)
        return { name, {} };

    return { {}, "No new folder could be made in " + quoted (folder.getFileName()) + "." };
}
}
