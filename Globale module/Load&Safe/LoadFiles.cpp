#include "LoadFiles.h"

#include "FolderLevels.h"
#include "GuiSettingsText.h"
#include "SettingsFileRead.h"
#include "StringConversions.h"
#include "WriteLog.h"

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesignBase.h"
#include "platform/Files.h"
#include "platform/Folders.h"

#include <mutex>

namespace
{
// Two threads may write the same file (the address from a device search and from the user).
std::mutex settingsWriteMutex;

struct LevelFailure
{
    int code;
    int result;
    const char* message;
};

struct LevelFailures
{
    LevelFailure noRights, cannotCreate;
};

// Codes, results and texts of a folder level that cannot be made, for the loads and for the writer.
constexpr LevelFailures makerLevelLoad { { 101, -1, "Keine Zugriffsrechte f\xc3\xbcr das Erstellen des Firmen Ordners im APPData Ordner" },
                                         { 103, -3, "Fehler beim Erstellen des Firmen Ordners im APPData Ordner" } };
constexpr LevelFailures makerLevelSave { { 111, -1, "Keine Zugriffsrechte f\xc3\xbcr das Erstellen des Firmen Ordners im APPData Ordner" },
                                         { 114, -4, "Fehler beim Erstellen des Firmen Ordners im APPData Ordern" } };
constexpr LevelFailures productLevelLoad { { 102, -2, "Keine Zugriffsrechte f\xc3\xbcr das Erstellen des Ger\xc3\xa4te Ordners im APPData Ordner" },
                                           { 104, -4, "Fehler beim Erstellen des Ger\xc3\xa4te Ordners im APPData Ordner" } };
constexpr LevelFailures productLevelSave { { 112, -2, "Keine Zugriffsrechte f\xc3\xbcr das Erstellen des Ger\xc3\xa4te Ordners im APPData Ordner" },
                                           { 115, -5, "Fehler beim Erstellen des Ger\xc3\xa4te Ordners im APPData Ordner" } };
constexpr LevelFailures masterLevel = productLevelSave;
}

SafeAndLoad::SafeAndLoad (GlobalData* data, const ProductDesignBase* design)
    : globalData (data)
    , productDesign (design)
{
}

std::string SafeAndLoad::instanceFolderName() const
{
    return globalData->isMaster ? std::string ("1") : IntToString (globalData->settingsFolderNumber);
}

std::optional<juce::File> SafeAndLoad::getSettingsFolder() const
{
    const auto appData = platform::localAppDataFolder();
    if (! appData.has_value())
        return std::nullopt;

    return appData->getChildFile (juce::String (productDesign->makerName))
        .getChildFile (juce::String (productDesign->productName))
        .getChildFile (juce::String (instanceFolderName()));
}

void SafeAndLoad::log (int code, const juce::String& message, int line) const
{
    WriteLog (code, message, __FILE__, line, productDesign->productName);
}

std::optional<std::string> SafeAndLoad::readFile (const juce::File& file) const
{
    auto text = readSettingsFile (file);
    if (! text.has_value())
        log (113, "Error on read the file : " + file.getFileName(), __LINE__);
    return text;
}

SafeAndLoad::FolderSearch SafeAndLoad::findFolder (Caller caller) const
{
    const auto appData = platform::localAppDataFolder();
    if (! appData.has_value())
        return { std::nullopt, 1 };

    const auto makerFolder = appData->getChildFile (juce::String (productDesign->makerName));
    const auto productFolder = makerFolder.getChildFile (juce::String (productDesign->productName));
    const auto instanceFolder = productFolder.getChildFile (juce::String (instanceFolderName()));

    const bool isSlave = ! globalData->isMaster;
    const auto slaveNumber = IntToString (globalData->settingsFolderNumber);
    const LevelFailures slaveLevel { { 112, -2, nullptr }, { 115, -5, nullptr } };

    const struct
    {
        LevelFailures failures;
        bool slave;
    } levels[] {
        { caller == Caller::load ? makerLevelLoad : makerLevelSave, false },
        { caller == Caller::load ? productLevelLoad : productLevelSave, false },
        { isSlave ? slaveLevel : masterLevel, isSlave },
    };

    const auto failed = ensureFolderLevels ({ makerFolder, productFolder, instanceFolder });
    if (! failed.has_value())
        return { instanceFolder, 1 };

    const auto& level = levels[failed->level];
    const bool noRights = failed->noRights;
    const auto& failure = noRights ? level.failures.noRights : level.failures.cannotCreate;

    juce::String message;
    if (level.slave)
        message = juce::String (noRights ? "No Access rights to create the Slave Number : " : "Error on create the Slave Number : ")
                  + juce::String (slaveNumber) + "folder";
    else
        message = juce::String::fromUTF8 (failure.message);

    log (failure.code, message, __LINE__);
    return { std::nullopt, failure.result };
}

int SafeAndLoad::SafeFiles (const std::string& fileName, const std::string& text)
{
    const auto search = findFolder (Caller::save);
    if (! search.folder.has_value())
        return search.result;

    const auto file = search.folder->getChildFile (juce::String (fileName) + ".txt");

    // Replaced in one step: another instance, deliverable or process reading the file meanwhile
    // sees the old text or the new one, never a missing or partial file.
    const std::scoped_lock lock (settingsWriteMutex);
    if (! platform::replaceFileContent (file, text, platform::Durability::crash))
    {
        log (113, "Error on write the file : " + file.getFileName(), __LINE__);
        return -3;
    }

    return 1;
}

int SafeAndLoad::LoadFiles()
{
    const auto search = findFolder (Caller::load);
    if (! search.folder.has_value())
        return search.result;

    const auto file = search.folder->getChildFile ("IP.txt");
    if (! file.existsAsFile())
        return 0;

    const auto address = readFile (file);
    if (! address.has_value() || address->empty())
        return 0;

    globalData->SetIP (*address);
    return 1;
}

int SafeAndLoad::LoadPellidoGuiSettings()
{
    const auto search = findFolder (Caller::load);
    if (! search.folder.has_value())
        return search.result;

    const auto file = search.folder->getChildFile ("GuiSettings.txt");
    if (! file.exists())
        return -5;

    // Anything but a readable regular file counts as empty: nothing changes.
    const auto text = file.isDirectory() ? std::optional<std::string> (std::string()) : readFile (file);
    if (! text.has_value() || text->empty())
        return 1;

    const auto read = readGuiSettingsText (*text);

    // Everything read is applied before anything is written: a damaged value keeps what the
    // record holds, a number out of range is clamped.
    globalData->sizeFactor = read.size.value_or (globalData->sizeFactor);
    globalData->knobResolution = static_cast<float> (read.knobResolution);
    globalData->SetSerial (std::string (read.serial));
    globalData->zeroPreset = read.zeroPreset;

    if (read.fps.has_value())
    {
        globalData->fps = *read.fps;
        globalData->framePeriodMs = 1000 / *read.fps;
        globalData->fpsChanged.raise();
    }

    globalData->knobResolutionChanged.raise();

    // Written back once, and only when the file does not already say what now applies (a value
    // was clamped, missing or damaged), so loading an instance leaves a good file as it was.
    const auto applied = globalData->buildGuiSettingsText();
    if (applied != *text)
        SafeFiles ("GuiSettings", applied);

    return 1;
}
