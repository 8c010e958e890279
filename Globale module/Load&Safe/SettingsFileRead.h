#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <string>

/** The largest settings file taken: they hold a few dozen bytes, and one far larger is no settings
    file (reading a huge one, or a link to an endless device, would exhaust the memory). */
constexpr std::size_t maxSettingsFileBytes = 64 * 1024;

/** The bytes of a settings file, read the way presets are: only a regular file of at most
    maxSettingsFileBytes, opened without waiting, so a FIFO or device in its place never holds up
    the thread that reads it (the host's, while it makes the plug-in). Nothing when it is refused
    or cannot be read. */
std::optional<std::string> readSettingsFile (const juce::File& file);
