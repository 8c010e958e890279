#pragma once

#include "Guarded.h"
#include "ProductDesignBase.h"
#include "RequestFlag.h"
#include "StateSilence.h"
#include "WaitableFlag.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <string>

/** Page codes of the editor, the values of GlobalData::guiState. */
enum class GuiPage
{
    start = 1,
    connecting = 2,
    main = 4,
    notFound = 5,
    presets = 30,
    firmwareUpdate = 40
};

/** The shared state of one plug-in instance: a mailbox of values and request flags between the
    message thread, the host's threads and the worker threads. Flags and numbers are atomic;
    texts and lists are copied in and out under a lock. A producer writes the value first and then
    raises the flag; the consumer takes the flag and then reads the value. */
class GlobalData
{
public:
    static constexpr int listSize = 99;
    static constexpr int parameterCount = 10;
    static constexpr int clipLampSlot = 9; // the host value no knob uses: it lights the clip lamp
    static constexpr int maxKnobs = ProductDesignBase::tableSize;

    using List = GuardedList<listSize>;

    explicit GlobalData (const ProductDesignBase* productDesign);
    ~GlobalData();

    // Link ----------------------------------------------------------------------------------
    const ProductDesignBase* const productDesign;

    // The unit in use -----------------------------------------------------------------------
    Guarded<std::string> deviceIp;
    Guarded<std::string> deviceSerial;
    std::atomic<int> devicePort { 0 };
    std::atomic<bool> deviceConnected { false };
    RequestFlag deviceInfoRequest;
    RequestFlag refreshDeviceInfoRequest;
    /** Why the unit's state does not reach this instance although the unit answers, and the port
        it is awaited on (written first); none while it arrives. The window's notice follows them. */
    std::atomic<StateSilence> stateSilence { StateSilence::none };
    std::atomic<int> stateSilencePort { 0 };

    // Search and found units ----------------------------------------------------------------
    std::atomic<int> searchBusy { 0 };
    List broadcastIps;
    List freeIps;
    List answerIps;
    std::atomic<int> answerCount { 0 };
    std::atomic<bool> deviceCheckIdle { true };
    std::atomic<bool> deviceCheckFinished { false }; // a device check has filled the lists at least once
    WaitableFlag devicePendingChoice; // a hand-over waits until the window takes the user's choice
    std::atomic<int> devicesFoundCount { 0 };
    std::atomic<bool> deviceFinderRunning { true };
    std::atomic<int> foundIpCount { 0 };
    List foundIps;
    List foundSerials;
    List deviceNames; // used from index 0
    std::atomic<bool> broadcastRunning { false };

    RequestFlag usualDeviceMissingDialogRequest;
    RequestFlag presetDeviceMissingDialogRequest;
    RequestFlag chooseDeviceDialogRequest;
    RequestFlag allOccupiedDialogRequest;

    // Instance coordination -----------------------------------------------------------------
    List usedIps; // index = slot number
    std::atomic<bool> isMaster { false };
    std::atomic<int> usedIpSlotCount { 0 };
    std::atomic<int> freeIpCount { 0 };
    std::atomic<int> settingsFolderNumber { 0 };
    RequestFlag askMasterForDevicesRequest;

    // Page and display ----------------------------------------------------------------------
    Guarded<juce::Image> knobFilmStrip;
    std::atomic<bool> knobFilmStripCached { false };
    std::atomic<GuiPage> guiState { GuiPage::start };
    RequestFlag pageChangeRequest; // guiState was changed outside the editor, which follows it
    RequestFlag repaintRequest;
    RequestFlag relayoutRequest;
    RequestFlag repaintAllRequest;
    std::array<std::atomic<bool>, maxKnobs> knobIndicators {};
    std::atomic<float> needleValue { 0.0f };

    // Preferences ---------------------------------------------------------------------------
    std::atomic<bool> zeroPreset { true };
    std::atomic<bool> monoMode { false };
    std::atomic<float> sizeFactor { 0.1f };
    std::atomic<float> knobResolution { 0.001f };
    RequestFlag knobResolutionChanged;
    std::atomic<float> brightness { 0.0f };
    std::atomic<float> brightnessMax { 0.0f };
    std::atomic<float> brightnessMin { 0.0f };
    RequestFlag brightnessChanged;
    std::atomic<int> fps { 30 };
    std::atomic<int> framePeriodMs { 33 };
    RequestFlag fpsChanged;

    // Knob and switch mailbox ---------------------------------------------------------------
    std::array<std::atomic<float>, parameterCount> parameterValues {};
    std::array<RequestFlag, parameterCount> parameterChanged {};
    std::atomic<int> bypass { 0 };
    std::atomic<int> hz60 { 0 };
    std::atomic<int> hz120 { 0 };
    std::atomic<int> eqComp { 0 };
    RequestFlag bypassChanged;
    RequestFlag hz60Changed;
    RequestFlag hz120Changed;
    RequestFlag eqCompChanged;
    std::atomic<juce::int64> lastKnobRequestTime { 0 }; // UTC, milliseconds since 1970
    std::atomic<bool> deactivated { false };
    RequestFlag sendAllKnobsRequest;

    // Presets -------------------------------------------------------------------------------
    Guarded<juce::String> presetSaveName;
    RequestFlag presetSaved;
    RequestFlag savePresetRequest;
    Guarded<std::string> presetLoadPath;
    RequestFlag loadPresetRequest;

    // Shutdown ------------------------------------------------------------------------------
    std::atomic<bool> deviceCheckerStarted { false };
    std::atomic<bool> pleaseExit { false };

    // Setters that do more than store -------------------------------------------------------
    void SetIP (const std::string& address);
    void SetSerial (const std::string& serial);
    void SetUsedIp (int slot, const std::string& address);
    void SetFoundName (int index, const std::string& text);
    void SetFoundIp (int index, const std::string& text);
    void SetBroadcastIp (int index, const std::string& text);
    void SetFoundSerial (int index, const std::string& text);
    void SetPresetSaveName (const juce::String& path);

    /** Empties what a discovery and the unit checks after it leave for the device-choice dialogs:
        the answering addresses with their count, their serial texts and their names. Every
        discovery starts from here, so that no entry pairs one unit's address with another's name. */
    void clearDiscoveryAnswers();

    /** The persisting setters store their value first and then rewrite "GuiSettings.txt". */
    void SetZeroPreset (bool ignoreEmptyPresets);
    void SetKnobResolution (float resolution);
    void SetSize (float size);

    /** Takes fpsChanged; when it was set, rewrites "GuiSettings.txt" and answers true. */
    bool FpsChanged();

    void SetDeviceFinderDone();
    void SetPleaseExit();

    /** The six-line preferences text for the values as they stand now. */
    std::string buildGuiSettingsText() const;

private:
    int writeGuiSettings();

    GlobalData (const GlobalData&) = delete;
    GlobalData& operator= (const GlobalData&) = delete;
};
