#pragma once

#include "platform/FileEntries.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

/** What the preset browser does to files and folders. Every operation either does all it was asked
    or changes nothing, and then says why in a message for the user: these are the user's presets. */
namespace PresetFolder
{
/** Why a typed name cannot be the name of one file or folder in a folder, or nothing when it can:
    it must not be empty, "." or "..", nor hold a path separator or a control character, nor break
    this system's own rules for names (on Windows for example "C:x", "name." or "NUL"), nor have
    the form of a save's temporary file, which the browser hides and saves clear. */
std::optional<juce::String> problemWithName (const juce::String& name);

/** The entry of that name in the folder: the folder's path, the system's separator and the name,
    joined as text. The framework's getChildFile reads some names as paths of their own ("~old" as
    one in the home or the working folder, on Windows "C:x" as one on drive C). Nothing when the
    result is not an entry of exactly that name in the folder itself. */
std::optional<juce::File> joinName (const juce::File& folder, const juce::String& name);

/** An entry for a name the user typed, or why there is none. */
struct Child
{
    juce::File file; // juce::File() when the name was refused
    juce::String problem; // for the user when the name was refused
};

/** The entry of a typed name in the folder: refused, with the reason, unless the name is one plain
    name on this system, no longer than the folder takes, and its entry lies in the folder itself. */
Child childNamed (const juce::File& folder, const juce::String& name);

/** The largest file taken for a preset. A preset is a few hundred bytes, and reading anything near
    this size holds the message thread. */
constexpr size_t maxPresetBytes = 1024 * 1024;

struct PresetRead
{
    std::optional<std::string> content;
    juce::String problem; // for the user when there is no content
};

/** Reads a preset file without waiting for it: only a regular file of at most maxPresetBytes is
    read, so a FIFO or device that took a preset's place, or a file far too large, is refused. */
PresetRead readPresetFile (const juce::File& file);

/** The entries the browser shows of a folder: its real sub-folders whose names do not begin with
    ".", then its regular files but the temporary files that cut-short writes left behind
    (platform::isTemporaryFileName), each group in natural name order. */
std::vector<platform::FolderEntry> listEntries (const juce::File& folder);

/** The file that "Save" writes for a typed name: ".fxb" is appended unless the name holds it, and
    counts towards the longest name the folder takes. */
Child saveTarget (const juce::File& folder, const juce::String& name);

struct Outcome
{
    bool done = false;
    juce::String message; // for the user when nothing was done
};

/** Gives a file or folder a new name in its folder. An entry of that name is never replaced, and
    a folder never takes a name that begins with ".", which would hide it from the browser. */
Outcome renameEntry (const juce::File& entry, const juce::String& newName);

/** Deletes one regular file, never a folder. */
Outcome deleteFile (const juce::File& file);

enum class PasteStatus
{
    pasted,
    sameFile, // the copied file is the target itself: nothing to do
    targetExists, // the user has to agree before the file of that name is replaced
    failed
};

struct PasteOutcome
{
    PasteStatus status = PasteStatus::failed;
    juce::String message; // for the user when it failed
};

/** Copies a file into a folder under its own name. The copy is written into a temporary file in
    the folder first and takes the target's name only once it is complete and on the disk, so a
    failed copy leaves the folder as it was. An existing file of that name is replaced only with
    replaceExisting. */
PasteOutcome pasteFile (const juce::File& source, const juce::File& folder, bool replaceExisting);

/** "untitled folder", or that name followed by " " and the smallest number from 1 that nothing in
    the folder is called yet. */
juce::String freeFolderName (const juce::File& folder);

struct NewFolder
{
    juce::String name; // empty when no folder was made
    juce::String message;
};

/** Makes a new folder under a free name. */
NewFolder createNewFolder (const juce::File& folder);
}
