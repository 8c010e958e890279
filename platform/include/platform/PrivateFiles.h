#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform
{
/** Fills the bytes from the system's source of secure random numbers, made for keys. False when the
    system gave none. */
bool fillWithSecureRandomBytes (void* data, std::size_t size) noexcept;

/** The content of a file that only the user who runs this process can read: a regular file of at
    most maxBytes, owned by that user and closed to every other (on Linux no permission for the
    group or others, never through a link). Nothing for anything else: a secret others could read
    is no secret. On Windows the user's own profile folders are closed to other users already. */
std::optional<std::string> readPrivateFile (const juce::File& file, std::size_t maxBytes);

/** Writes a new file that only the user can read, in one step: a reader meets the whole file or
    none. It never replaces anything that has the file's name; false when something has it, or when
    any step failed. */
bool writeNewPrivateFile (const juce::File& file, std::string_view content);

/** Replaces a file with one that only the user can read, in one step. */
bool replacePrivateFile (const juce::File& file, std::string_view content);
}
