#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace platform
{
/** What a replaced file survives. */
enum class Durability
{
    /** A reader, or a writer that crashes, meets the old file or the new one. A power cut soon
        after may still bring back an empty file, as the system writes the rename to the disk
        before the text: for small files rewritten often, some of them on the message thread. */
    crash,

    /** A power cut too leaves the old file or the new one: the text is flushed to the disk before
        the rename, and the rename after it. */
    powerCut
};

/** Replaces the whole content of a file in one step: the text goes into a new file beside the
    target, which is then renamed over the target. A reader sees the old file or the new one, never
    a missing or half-written one, and a writer that crashes leaves one of the two. False (and the
    target untouched) when any step failed. Once the target is written, the temporary files that
    earlier writes in its folder left behind when they were cut short go, when they are a minute
    old. The temporary file's name is short, so any name the folder takes can be written. */
bool replaceFileContent (const juce::File& target, std::string_view content, Durability durability);

/** Writes a new file in one step as replaceFileContent does, but never replaces anything that has
    the target's name, not even for a moment: false when something has it. */
bool writeNewFile (const juce::File& target, std::string_view content, Durability durability);

/** Whether a name is one that the two writes above give their temporary files: ".new-" and a
    number in lower-case hexadecimal digits, or as earlier versions named them, with "." and the
    target's name before that. A file of such a name that stays was left by a write that a crash
    or a power cut cut short. */
bool isTemporaryFileName (const juce::String& name);

/** Appends text to the end of a file, creating it when missing. The file is opened for appending,
    so the text lands after whatever other writers (other libraries, other processes) appended
    meanwhile, and one call's text is never split or overwritten by theirs. It is opened without
    waiting and written only when it is a regular file, so a FIFO or device in its place never
    holds up the caller. False when the file could not be opened or written, or is no regular file. */
bool appendToFile (const juce::File& file, std::string_view text);
}
