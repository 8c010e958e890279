#pragma once

#include "DeviceChoiceDialog.h"

#include "Source/editor/PageControl.h"

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

class Broadcast;
class TCPIP;

/** The window's device-choice dialogs: the timer opens one when the search or a master's offer
    asks the user; the answer is stored and the next tick adopts the chosen unit. Each dialog
    shows a copy of the lists it was opened with, so the unit chosen is the one its entry showed. */
class DeviceChoiceDialogs
{
public:
    DeviceChoiceDialogs (GlobalData& globalData,
                         const ProductDesign& productDesign,
                         TCPIP& tcpip,
                         Broadcast& broadcast,
                         PageControl& pages,
                         juce::Component& window,
                         juce::LookAndFeel& okLook);
    ~DeviceChoiceDialogs();

    /** Opens the dialogs GlobalData asks for, each request taken on its own, in a fixed order. */
    void showRequestedDialogs();

    void ShowSeveralDevicesDialog();
    void ShowDeviceMissingDialog();
    void ShowDeviceMissingDialogTwin();
    void ShowOccupiedDevicesDialog();

    /** The answer of a device-choice dialog, handed over by the framework once. It reaches the
        dialogs only while the window exists, and counts only while its dialog is still the one its
        owner shows: a dialog replaced by a newer one is no longer asked. */
    struct DeviceDialogAnswer
    {
        juce::WeakReference<DeviceChoiceDialogs> dialogs;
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

    /** Adopts the unit chosen in a dialog, once; runs on every tick. */
    void adoptChosenDevice();

    /** The window goes: a choice made just now is still taken; a dialog left open counts as
        answered with no unit, so that the search ends and a waiting hand-over goes on. */
    void closeAll();

    /** The dialog that an owner (DeviceChoiceDialog::firstOwner or secondOwner) shows; null when none. */
    juce::AlertWindow* getDeviceDialog (int owner) noexcept;
    int getChosenDeviceIndex() const noexcept { return chosenDeviceIndex; }
    bool isDeviceChosen() const noexcept { return deviceChosen; }

private:
    void showDeviceChoiceDialog (DeviceChoiceDialog::Kind kind);
    void deviceDialogAnswered (int owner, int dialogNumber, int result);
    void declineDeviceChoice();
    bool isDeviceDialogOpen() const noexcept;

    GlobalData& globalData;
    const ProductDesign& productDesign;
    TCPIP& tcpip;
    Broadcast& broadcast;
    PageControl& pages;
    juce::Component& window;
    juce::LookAndFeel& okLook;

    /** One of the two places a device-choice dialog lives, with what it shows. A newer dialog of
        the same owner replaces the older one. */
    struct DeviceDialogOwner
    {
        std::unique_ptr<juce::AlertWindow> window;
        DeviceChoiceDialog content;
        int number = 0;
    };
    std::array<DeviceDialogOwner, 2> deviceDialogs;
    int dialogsShown = 0;
    int chosenDeviceIndex = 0; // position (from 1) of the chosen unit; 0 when none was chosen
    bool deviceChosen = false; // an answer waits for the next tick
    std::optional<DeviceChoiceDialog::Unit> chosenDevice; // the unit the chosen entry showed

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeviceChoiceDialogs)
    JUCE_DECLARE_NON_COPYABLE (DeviceChoiceDialogs)
};
