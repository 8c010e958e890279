#pragma once

#include "AddressEntry.h"
#include "DeviceInfoLabels.h"
#include "EditorLayout.h"
#include "FirmwareNotice.h"
#include "FrontPanelView.h"
#include "PageControl.h"
#include "PictureLoading.h"
#include "StateSilenceNotice.h"

#include "Source/editor/dialogs/DeviceChoiceDialogs.h"

#include "Globale module/Helpers/SharedClock.h"
#include "Globale module/MouseMenue/MousePopUpMenue.h"
#include "Globale module/PresetPage/MainComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
    thread, so closing the window never waits.

    The window itself keeps its construction, timer, layout pass and paint in their fixed order;
    its parts each do one job: the front panel, the address entry, the unit's information labels,
    the firmware notice, the device-choice dialogs, the picture loading and the page control. */
class ZentavoEditor : public juce::AudioProcessorEditor, private juce::Button::Listener
{
public:
    using Switches = FrontPanelView::Switches;

    static constexpr int firstTimerPeriodMs = 40;

    using AlertMoreThenOneDevice_Callback = DeviceChoiceDialogs::AlertMoreThenOneDevice_Callback;
    using AlertWrongSerialMoreDevices_Callback = DeviceChoiceDialogs::AlertWrongSerialMoreDevices_Callback;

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
    std::optional<GuiPage> getPage() const noexcept { return pages.getPage(); }
    bool isPageApplyPending() const noexcept { return pages.isPageApplyPending(); }
    bool areImagesLoading() const noexcept { return pictureLoading.areImagesLoading(); }
    bool isFirmwareCheckStarted() const noexcept { return firmware.isFirmwareCheckStarted(); }
    float getLoadingValue() const noexcept { return frontPanel.getLoadingValue(); }
    const EditorLayout& getLayout() const noexcept { return layout; }

    /** Goes to page p: GlobalData::guiState, the window's copy and a re-apply on the next paint. */
    void goToPage (GuiPage newPage) { pages.goToPage (newPage); }

    /** The dialog that an owner (DeviceChoiceDialog::firstOwner or secondOwner) shows; null when none. */
    juce::AlertWindow* getDeviceDialog (int owner) noexcept { return deviceDialogs.getDeviceDialog (owner); }
    int getChosenDeviceIndex() const noexcept { return deviceDialogs.getChosenDeviceIndex(); }
    bool isDeviceChosen() const noexcept { return deviceDialogs.isDeviceChosen(); }

    /** Children by role, for the tests and the harness. */
    juce::Component& getLoadingKnob() noexcept { return frontPanel.getLoadingKnob(); }
    juce::Component& getNeedle() noexcept { return frontPanel.getNeedle(); }
    juce::Component& getMeterBezel() noexcept { return frontPanel.getMeterBezel(); }
    juce::Component& getFrontPanel() noexcept { return frontPanel.getFrontPanel(); }
    juce::Component& getFrontPanelGrey() noexcept { return frontPanel.getFrontPanelGrey(); }
    juce::Component& getClippingLed() noexcept { return frontPanel.getClippingLed(); }
    juce::Component& getOverwriteLamp (int knob) noexcept { return frontPanel.getOverwriteLamp (knob); }
    juce::Component& getStatusLabel (int index) noexcept { return *addressEntry.getStatusLabel (index); }
    juce::Component& getOkButton (int index) noexcept { return addressEntry.getOkButton (index); }
    juce::TextEditor& getIpEditor (int index) noexcept { return addressEntry.getIpEditor (index); }
    juce::Label& getIpLabel (int index) noexcept { return deviceInfo.getIpLabel (index); }
    juce::Label& getMacLabel (int index) noexcept { return deviceInfo.getMacLabel (index); }
    juce::Label& getFirmwareLabel() noexcept { return firmware.getFirmwareLabel(); }
    juce::Label& getStateSilenceLabel() noexcept { return stateNotice.getLabel(); }
    juce::Label& getUpdateLabel() noexcept { return firmware.getUpdateLabel(); }
    juce::Button& getPresetsButton() noexcept { return *presetsButton; }
    juce::Button& getHomeButton() noexcept { return *homeButton; }
    juce::Component& getIgnoreZeroPresetToggle() noexcept { return *ignoreZeroPresetToggle; }
    juce::Component& getIgnoreZeroPresetLabel() noexcept { return *ignoreZeroPresetLabel; }
    PresetMain& getPresetPage() noexcept { return *presetPage; }
    const juce::Image& getKnobStrip() const noexcept { return frontPanel.getKnobStrip(); }

private:
    friend class PictureLoading; // hands the decoded pictures over

    void timerCallback();
    void buttonClicked (juce::Button*) override;

    // Construction, in the order the children lie above each other.
    void createLabels();
    void createKnobRow();

    // The pictures, decoded on the workers (ZentavoEditorPictures.cpp).
    void startLoadingPictures();
    void loadingStripArrived (const juce::Image& loading);
    void meterBezelArrived (const juce::Image& bezel);
    void picturesArrived (const juce::Image& front, const juce::Image& frontGrey, const juce::Image& missing, const juce::Image& knobs);
    void knobStripArrived (const juce::Image& knobs);
    /** The film strips held at the sizes the layout draws them; the loading strip only while the
        loading knob shows. */
    void fitFilmStrips();
    /** The preset page's pictures decoding while it shows; none while it is hidden. */
    void fitPresetPictures();
    void presetPicturesArrived (const PresetPictures& decoded, const std::stop_source& decode);
    void choosePageAfterLoading();

    // Timer and pages.
    void setControlsEnabled (bool enabled);
    void restartTimerIfFrameRateChanged();
    void tickWhileActive();
    void followPage();
    void applyPageVisibility (GuiPage pageToApply);
    void applyVisibility (const PageVisibility& plan);

    LumoraRCProcessor& lumoraProcessor;
    GlobalData* const globalData;
    const ProductDesign* const productDesign;

    // Looks first: they must outlive every component that uses them (the dialogs included).
    std::unique_ptr<juce::LookAndFeel_V3> okLook;

    PictureLoading pictureLoading;
    PageControl pages;
    FrontPanelView frontPanel;
    AddressEntry addressEntry;
    DeviceInfoLabels deviceInfo;
    FirmwareNotice firmware;
    StateSilenceNotice stateNotice;
    DeviceChoiceDialogs deviceDialogs;

    std::unique_ptr<PresetMain> presetPage;
    std::unique_ptr<juce::ToggleButton> ignoreZeroPresetToggle;
    std::unique_ptr<juce::Label> ignoreZeroPresetLabel;
    std::unique_ptr<juce::TextButton> presetsButton;
    std::unique_ptr<juce::TextButton> homeButton;
    std::unique_ptr<MousePopUpMenue> popupMenu;

    EditorLayout layout;

    std::unique_ptr<SharedClock::Beat> frameBeat; // the window's timer, at the frame period

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZentavoEditor)
};
