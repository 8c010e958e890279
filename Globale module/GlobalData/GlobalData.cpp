/*
 * The shared instance record's constructor, destructor and the setters that do more than store.
 * Texts go into their guarded copies under lock, and a preset save name is stored before the save
 * request is raised. The persisting preferences are stored first and then rewritten through
 * SafeAndLoad with the text that buildGuiSettingsText assembles from the current values. The
 * destructor hands the record's windows to InstanceWindows before any member is destroyed, and
 * SetPleaseExit wakes threads waiting on devicePendingChoice so that they see the exit flag.
 */
#include "GlobalData.h"
#include "Globale module/Helpers/InstanceWindows.h"

#include "Globale module/Load&Safe/GuiSettingsText.h"
#include "Globale module/Load&Safe/LoadFiles.h"
#include "Globale module/Load&Safe/WriteLog.h"

GlobalData::GlobalData (const ProductDesignBase* design)
    : productDesign (design)
{
    // Starts the knob-request clock at construction, so an elapsed time measured from it begins at
    // zero instead of counting from the epoch.
    lastKnobRequestTime = juce::Time::currentTimeMillis();
}

GlobalData::~GlobalData()
{
    // The preferences window writes into this record: the instance's windows go first.
    InstanceWindows::instanceEnded (this);
}

void GlobalData::SetIP (const std::string& address) { deviceIp.set (address); }
void GlobalData::SetSerial (const std::string& serial) { deviceSerial.set (serial); }
// The index-taking setters go through GuardedList::set, so an index outside 0..98 is dropped
// without a trace.
void GlobalData::SetUsedIp (int slot, const std::string& address) { usedIps.set (slot, address); }
void GlobalData::SetFoundName (int index, const std::string& text) { answerIps.set (index, text); }
void GlobalData::SetFoundIp (int index, const std::string& text) { foundIps.set (index, text); }
void GlobalData::SetBroadcastIp (int index, const std::string& text) { broadcastIps.set (index, text); }
void GlobalData::SetFoundSerial (int index, const std::string& text) { foundSerials.set (index, text); }

void GlobalData::clearDiscoveryAnswers()
{
    // Only the answer-side lists are emptied; foundIps, broadcastIps and usedIps keep their
    // entries.
    answerCount = 0;
    answerIps.clear();
    foundSerials.clear();
    deviceNames.clear();
}

void GlobalData::SetPresetSaveName (const juce::String& path)
{
    // Stored before the flag is raised, so a consumer that takes savePresetRequest reads the new
    // name.
    presetSaveName.set (path);
    savePresetRequest.raise();
}

void GlobalData::SetZeroPreset (bool ignoreEmptyPresets)
{
    // Stored before the write, because buildGuiSettingsText reads the atomics back.
    zeroPreset = ignoreEmptyPresets;
    writeGuiSettings();
}

void GlobalData::SetKnobResolution (float resolution)
{
    knobResolution = resolution;
    writeGuiSettings();
}

void GlobalData::SetSize (float size)
{
    sizeFactor = size;
    writeGuiSettings();
}

bool GlobalData::FpsChanged()
{
    // take() clears the flag, so a second call answers false and writes nothing until fpsChanged
    // is raised again.
    if (! fpsChanged.take())
        return false;

    writeGuiSettings();
    return true;
}

void GlobalData::SetDeviceFinderDone()
{
    WriteLog (100, "device finder done gesetzt", __FILE__, __LINE__, productDesign->productName);
    deviceFinderRunning = false;
}

void GlobalData::SetPleaseExit()
{
    WriteLog (0, "Please quit right now!", __FILE__, __LINE__, "Pellido");
    // Set before the wake-up, because a woken waitUntilClear looks at this flag; the other order
    // could leave a waiter asleep for up to its recheck period.
    pleaseExit = true;
    devicePendingChoice.wakeWaiters(); // a hand-over waiting for the user's choice ends now
}

std::string GlobalData::buildGuiSettingsText() const
{
    GuiSettingsValues values;
    values.size = sizeFactor;
    values.knobResolution = knobResolution;
    // The serial is copied out under its lock; the other five values are plain atomic loads.
    values.serial = deviceSerial.get();
    values.fps = fps;
    values.zeroPreset = zeroPreset;
    values.monoMode = monoMode;
    return makeGuiSettingsText (values);
}

int GlobalData::writeGuiSettings()
{
    // A temporary SafeAndLoad is made for each write, and its result is returned unchanged.
    return SafeAndLoad (this, productDesign).SafeFiles ("GuiSettings", buildGuiSettingsText());
}
