#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** A folder of this run as HOME and XDG_DATA_HOME, so that the settings, logs and presets of a
    benchmark never reach the user's own. Removed with everything in it at the end. */
class RunHome
{
public:
    RunHome()
    {
        folder().getChildFile ("data").createDirectory();
        setenv ("HOME", folder().getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", folder().getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    }

    ~RunHome() { folder().deleteRecursively(); }

    juce::File folder() const { return temporary.getFile(); }

private:
    const juce::TemporaryFile temporary;
};
