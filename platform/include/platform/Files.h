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
    target untouched) when any step failed. */
bool replaceFileContent (const juce::File& target, std::string_view content, Durability durability);

/** Appends text to the end of a file, creating it when missing. The file is opened for appending,
    so the text lands after whatever other writers (other libraries, other processes) appended
    meanwhile, and one call's text is never split or overwritten by theirs. False when the file
    could not be opened or written. */
bool appendToFile (const juce::File& file, std::string_view text);
}
