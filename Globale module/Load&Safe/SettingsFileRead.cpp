/*
 * Hands settings-file reads to the platform reader with the size cap.
 */
#include "SettingsFileRead.h"

#include "platform/FileEntries.h"

std::optional<std::string> readSettingsFile (const juce::File& file)
{
    return platform::readRegularFile (file, maxSettingsFileBytes);
}
