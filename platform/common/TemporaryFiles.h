#pragma once

#include "platform/Files.h"

/** The temporary files through which a file is written in one step (platform/Files.h). */
namespace platform::temporaryFiles
{
/** A fresh name for a temporary file beside a target: ".new-" and a random number of sixteen
    lower-case hexadecimal digits. It is as short for every target, so that a target whose name
    the folder takes never needs a temporary name it refuses. */
juce::String nameFor (juce::Random& random);

/** Who may read the file written. */
enum class Readers
{
    asUsual, // as the system gives new files: on Linux as the user's file-creation mask allows
    ownerOnly // the user alone, from the file's first byte on
};

/** The system's part: writes the text into a new file beside the target, named by nameFor, which
    then takes the target's name, over an existing target only with replace. False, and nothing
    left behind, when any step failed. */
bool writeThrough (const juce::File& target, std::string_view content, Durability durability, bool replace, Readers readers = Readers::asUsual);
}
