#pragma once

#include "ClippingLed.h"
#include "DeviceChoiceDialog.h"
#include "EditorLayout.h"
#include "EditorPictures.h"
#include "Knob.h"
#include "LookAndFeelSlider.h"
#include "ManuelOverWriteBtn.h"
#include "MyImageButton.h"
#include "MyRahmen.h"
#include "Nadel.h"
#include "Rahmen.h"

#include "Globale module/GlobalData/SharedClock.h"
#include "Globale module/MouseMenue/MousePopUpMenue.h"
#include "Globale module/PresetPage/MainComponent.h"
#include "Globale module/UpdateDevice/UpdateDevice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class Broadcast;
class GlobalData;
class LumoraRCProcessor;
class ProductDesign;
class SafeAndLoad;
class TCPIP;
class Workers;

/** The plug-in window. It shows the processor's knobs and switches on the front panel, the meter,
    the connection pages with the address entry and the preset page, and follows GlobalData from its
    timer. It holds no device logic; slow work (decoding pictures, the firmware check, reading the
    unit's MAC address) runs on the instance's workers and hands its results back to the message
    thread, so closing the window never waits. */
class ZentavoEditor : public juce::AudioProcessorEditor, private juce::Button::Listener
{
public:
    struct Switches
    {
        MyImageButton* bypass = nullptr;
        MyImageButton* hz60 = nullptr;
        MyImageButton* hz120 = nullptr;
        MyImageButton* eqComp = nullptr;
        MyImageButton* deactivate = nullptr;
    };

    static constexpr int firstTimerPeriodMs = 40;
    static constexpr int requiredFirmware = 14017;
    static constexpr int firmwareSecondNumber = 137;

    /** What the firmware label says when the unit needs a firmware update. */
    static constexpr const char* firmwareNotice = "Firmware update needed";

    /** What the address entry says when the typed address is no IPv4 address. */
    static constexpr const char* noAddressText = "That's no IP address I know. Each number goes from 0 to 255.";

    ZentavoEditor (LumoraRCProcessor& processor,
                   GlobalData* globalData,
                   const ProductDesign* productDesign,
                   Broadcast* broadcast,
                   std::vector<Knob*> knobs,
                   TCPIP* tcpip,
                   SafeAndLoad* safeAndLoad,
                   Switches switches,
                   Workers& workers);
    ~ZentavoEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One pass of the timer; tests call it directly. */
    void tick();

    // What the timer and the pages work with; tests read them too.
    int getPage() const noexcept { return page; }
    bool isPageApplyPending() const noexcept { return pageApplyPending; }
    bool areImagesLoading() const noexcept { return imagesLoading; }
    bool isFirmwareCheckStarted() const noexcept { return firmwareCheckStarted; }
    float getLoadingValue() const noexcept { return loadingValue; }
    const EditorLayout& getLayout() const noexcept { return layout; }

    /** Goes to page p: GlobalData::guiState, the window's copy and a re-apply on the next paint. */
    void goToPage (int newPage);

    /** The answer of a device-choice dialog, handed to the window by the framework once. It
        reaches the window only while the window exists, and counts only while its dialog is still
        the one its owner shows: a dialog replaced by a newer one is no longer asked. */
    struct DeviceDialogAnswer
    {
        juce::Component::SafePointer<ZentavoEditor> editor;
        int owner = 0;
        int dialogNumber = 0;

        void operator() (int result) const;
    };

    struct AlertMoreThenOneDevice_Callback : DeviceDialogAnswer
    {
    };

    struct AlertWrongSerialMoreDevices_Callback : DeviceDialogAnswer
    {
    };

    /** The dialog that an owner (DeviceChoiceDialog::firstOwner or secondOwner) shows; null when none. */
    juce::AlertWindow* getDeviceDialog (int owner) noexcept;
    int getChosenDeviceIndex() const noexcept { return chosenDeviceIndex; }
    bool isDeviceChosen() const noexcept { return deviceChosen; }

    /** Children by role, for the tests and the harness. */
    juce::Component& getLoadingKnob() noexcept { return *loadingKnob; }
    juce::Component& getNeedle() noexcept { return *needle; }
    juce::Component& getMeterBezel() noexcept { return *meterBezel; }
    juce::Component& getFrontPanel() noexcept { return *frontPanel; }
    juce::Component& getFrontPanelGrey() noexcept { return *frontPanelGrey; }
    juce::Component& getClippingLed() noexcept { return *clippingLed; }
    juce::Component& getOverwriteLamp (int knob) noexcept { return *overwriteLamps[static_cast<size_t> (knob)]; }
    juce::Component& getStatusLabel (int index) noexcept { return *statusLabels[static_cast<size_t> (index)]; }
    juce::Component& getOkButton (int index) noexcept { return *okButtons[static_cast<size_t> (index)]; }
    juce::TextEditor& getIpEditor (int index) noexcept { return *ipEditors[static_cast<size_t> (index)]; }
    juce::Label& getIpLabel (int index) noexcept { return *ipLabels[static_cast<size_t> (index)]; }
    juce::Label& getMacLabel (int index) noexcept { return *macLabels[static_cast<size_t> (index)]; }
    juce::Label& getFirmwareLabel() noexcept { return *firmwareLabel; }
    juce::Label& getUpdateLabel() noexcept { return *updateLabel; }
    juce::Button& getPresetsButton() noexcept { return *presetsButton; }
    juce::Button& getHomeButton() noexcept { return *homeButton; }
    juce::Component& getIgnoreZeroPresetToggle() noexcept { return *ignoreZeroPresetToggle; }
    juce::Component& getIgnoreZeroPresetLabel() noexcept { return *ignoreZeroPresetLabel; }
    PresetMain& getPresetPage() noexcept { return *presetPage; }
    const juce::Image& getKnobStrip() const noexcept { return knobStrip; }

private:
    void timerCallback();
    void buttonClicked (juce::Button*) override;

    // Construction
    void createLabels();
    void createKnobRow();
    void startPictureLoading();
    void loadingStripArrived (const juce::Image& loading);
    void picturesArrived (const juce::Image& front, const juce::Image& frontGrey, const juce::Image& missing, const juce::Image& knobs);
    void choosePageAfterLoading();

    // The timer's parts
    void turnNeedle();
    void setControlsEnabled (bool enabled);
    void animationStep();
    void leaveConnectingPageWhenSearchEnded();
    void applyKnobResolution();
    void followHostAutomation();
    void adoptChosenDevice();
    void declineDeviceChoice();
    bool isDeviceDialogOpen() const noexcept;
    void restartTimerIfFrameRateChanged();

    // Buttons and the search
    void okClicked();
    void showAddressEntryStatus (const juce::String& text);
    void SearchDevice();

    // Unit information and firmware, on the workers
    void ShowDeviceInfo();
    void showMacAddress (const std::string& reply);
    void CheckFirmware (bool startedByPictureLoading);
    void firmwareCheckEnded (int result, bool startedByPictureLoading);

    // Device-choice dialogs
    void ShowSeveralDevicesDialog();
    void ShowDeviceMissingDialog();
    void ShowDeviceMissingDialogTwin();
    void ShowOccupiedDevicesDialog();
    void showDeviceChoiceDialog (DeviceChoiceDialog::Kind kind);
    void deviceDialogAnswered (int owner, int dialogNumber, int result);

    // Pages
    void applyPageVisibility (int pageToApply);
    void applyLoadingVisibility();
    void chooseFrontPanel();
    void setKnobsAndSwitchesVisible (bool visible);

    std::vector<MyImageButton*> allSwitches() const;
    std::vector<MyImageButton*> unitSwitches() const;

    LumoraRCProcessor& processor;
    GlobalData* const globalData;
    const ProductDesign* const productDesign;
    Broadcast* const broadcast;
    TCPIP* const tcpip;
    Workers& workers;
    const std::vector<Knob*> knobs;
    MyImageButton* const bypassButton;
    MyImageButton* const deactivateButton;
    MyImageButton* const hz60Button;
    MyImageButton* const hz120Button;
    MyImageButton* const eqCompButton;

    // Looks first: they must outlive every component that uses them.
    juce::SharedResourcePointer<EditorPictures> pictures;
    std::unique_ptr<juce::LookAndFeel_V3> okLook;
    std::unique_ptr<LookAndFeelSlider> knobLook;
    std::unique_ptr<LookAndFeelSlider> loadingKnobLook;

    /** One of the two places a device-choice dialog lives, with what it shows. A newer dialog of
        the same owner replaces the older one; every dialog goes before the looks it may use. */
    struct DeviceDialogOwner
    {
        std::unique_ptr<juce::AlertWindow> window;
        DeviceChoiceDialog content;
        int number = 0;
    };
    std::array<DeviceDialogOwner, 2> deviceDialogs;
    int dialogsShown = 0;

    std::shared_ptr<UpdateDevice> firmwareCheck;

    std::array<std::unique_ptr<juce::Label>, 10> statusLabels;
    std::unique_ptr<juce::Label> firmwareLabel;
    std::unique_ptr<ClippingLed> clippingLed;
    std::unique_ptr<MyRahmen> meterBezel;
    std::unique_ptr<Rahmen> frontPanel;
    std::unique_ptr<Rahmen> frontPanelGrey;
    std::array<std::unique_ptr<ManuelOverWriteBtn>, EditorLayout::knobSlots> overwriteLamps;
    std::unique_ptr<juce::DrawableImage> notFoundPicture;
    std::unique_ptr<Knob> loadingKnob;
    std::unique_ptr<MousePopUpMenue> popupMenu;
    std::array<std::unique_ptr<juce::TextButton>, 2> okButtons;
    std::array<std::unique_ptr<juce::TextEditor>, 4> ipEditors;
    std::unique_ptr<juce::ToggleButton> ignoreZeroPresetToggle;
    std::unique_ptr<juce::Label> ignoreZeroPresetLabel;
    std::unique_ptr<PresetMain> presetPage;
    std::unique_ptr<Nadel> needle;
    std::array<std::unique_ptr<juce::Label>, 4> ipLabels;
    std::array<std::unique_ptr<juce::Label>, 6> macLabels;
    std::unique_ptr<juce::Label> updateLabel;
    std::unique_ptr<juce::TextButton> presetsButton;
    std::unique_ptr<juce::TextButton> homeButton;

    juce::Image frontImage, loadingStrip, knobStrip, frontImageGrey;

    EditorLayout layout;
    bool pageApplyPending = false;
    int page = 0;
    int lastPaintedPage = 0; // per window: a second window on another page must not hide this one's change
    bool imagesLoading = false;
    float loadingValue = 0.0f;
    bool firmwareCheckStarted = false;
    int chosenDeviceIndex = 0; // position (from 1) of the chosen unit; 0 when none was chosen
    bool deviceChosen = false; // an answer waits for the next tick
    std::optional<DeviceChoiceDialog::Unit> chosenDevice; // the unit the chosen entry showed

    /** Raised when the window goes: the picture job stops at its next check. Shared with the job. */
    std::shared_ptr<std::atomic<bool>> quitting = std::make_shared<std::atomic<bool>> (false);

    std::unique_ptr<SharedClock::Beat> frameBeat; // the window's timer, at the frame period

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZentavoEditor)
};
