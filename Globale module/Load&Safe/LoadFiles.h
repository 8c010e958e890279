#pragma once

// The modules keep their established file names, and this file's is LoadFiles; its class keeps
// its established name too, SafeAndLoad (it saves and loads the settings files). Both names stay,
// so file and class differ here; the folder's other files are named after what they hold.

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

class GlobalData;
class ProductDesignBase;

/** The two small settings files of an instance, "IP.txt" and "GuiSettings.txt", in the folder
    <local app data>/<maker>/<product>/<"1" for the master, else the slot number>.
    Every operation finds or creates that folder itself. */
class SafeAndLoad
{
public:
    SafeAndLoad (GlobalData* globalData, const ProductDesignBase* productDesign);

    /** Writes text as "<fileName>.txt", replacing the old file in one step.
        1 written (or no application-data folder); -1, -2, -4, -5 folder errors; -3 the file could
        not be written. */
    int SafeFiles (const std::string& fileName, const std::string& text);

    /** Reads "IP.txt" into GlobalData::deviceIp. 1 loaded (or no application-data folder),
        0 nothing stored (also when it is no regular file of a settings file's size), -1 to -5
        folder errors. */
    int LoadFiles();

    /** Reads "GuiSettings.txt" into GlobalData. 1 read (also when empty, no regular file of a
        settings file's size, or without an application-data folder; nothing changes then), -5 file
        missing, -1 to -5 folder errors. */
    int LoadPellidoGuiSettings();

    /** The instance's settings folder, without creating anything; nothing when there is no
        application-data folder. */
    std::optional<juce::File> getSettingsFolder() const;

private:
    enum class Caller
    {
        load,
        save
    };

    struct FolderSearch
    {
        std::optional<juce::File> folder; // empty: stop with result
        int result = 1;
    };

    FolderSearch findFolder (Caller caller) const;

    /** The file's text (readSettingsFile); a file refused or unreadable is logged. */
    std::optional<std::string> readFile (const juce::File& file) const;
    std::string instanceFolderName() const;
    void log (int code, const juce::String& message, int line) const;

    GlobalData* globalData;
    const ProductDesignBase* productDesign;

    JUCE_DECLARE_NON_COPYABLE (SafeAndLoad)
};
