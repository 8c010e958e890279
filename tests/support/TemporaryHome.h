#pragma once

#include <juce_core/juce_core.h>

namespace lumora::test
{
/** Gives each test a fresh HOME and XDG_DATA_HOME (on Windows: the shell's local application-data
    and Documents folders), so that no test reads or writes the real ones. */
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    juce::File home() const { return folder; }
    juce::File dataHome() const { return folder.getChildFile ("data"); }

    /** The settings folder of the master instance. */
    juce::File masterSettingsFolder() const { return dataHome().getChildFile ("Quellmar/LumoraRC/1"); }

private:
    juce::File folder;
};

/** Points the user's application-data folder (XDG_DATA_HOME; on Windows also the shell's local
    application-data folder) at another folder until the next test's home replaces it. */
void setDataHome (const juce::File& folder);

/** Takes the user's application-data folder away while it lives. */
class ScopedMissingApplicationDataFolder
{
public:
    ScopedMissingApplicationDataFolder();
    ~ScopedMissingApplicationDataFolder();

private:
    juce::String home, dataHome;
};

/** Installs a fresh TemporaryHome around every test of the run. */
void installTemporaryHomePerTest();
}
