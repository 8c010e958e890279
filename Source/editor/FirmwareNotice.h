#pragma once

#include "EditorLayout.h"
#include "PageControl.h"

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/UpdateDevice/UpdateDevice.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TCPIP;
class Workers;

/** The firmware-version check of the unit, run once per window on the workers, and the notice
    that a firmware update is needed: the firmware label (shown with the notice on the main page)
    and the firmware page's second label. */
class FirmwareNotice
{
public:
    static constexpr int requiredFirmware = 14017;
    static constexpr int firmwareSecondNumber = 137;

    /** What the firmware label says when the unit needs a firmware update. */
    static constexpr const char* notice = "Firmware update needed";

    FirmwareNotice (GlobalData& globalData, const ProductDesign& productDesign, TCPIP& tcpip, Workers& workers, PageControl& pages);

    juce::Label& getFirmwareLabel() noexcept { return *firmwareLabel; }
    juce::Label& getUpdateLabel() noexcept { return *updateLabel; }
    bool isFirmwareCheckStarted() const noexcept { return firmwareCheckStarted; }

    /** Starts the check unless this window started it already. */
    void startCheckOnce (bool startedByPictureLoading);

    /** The check on a worker; its result comes back to the message thread. */
    void CheckFirmware (bool startedByPictureLoading);

    /** The firmware label and its font: 15 high where the notice's line fits beside the first knob
        and above the Bypass lamp, smaller on the smallest windows. */
    void placeNotice (const EditorLayout& layout);

private:
    void firmwareCheckEnded (int result, bool startedByPictureLoading);

    GlobalData& globalData;
    const ProductDesign& productDesign;
    TCPIP& tcpip;
    Workers& workers;
    PageControl& pages;

    std::unique_ptr<juce::Label> firmwareLabel;
    std::unique_ptr<juce::Label> updateLabel;
    std::shared_ptr<UpdateDevice> firmwareCheck;
    bool firmwareCheckStarted = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FirmwareNotice)
    JUCE_DECLARE_NON_COPYABLE (FirmwareNotice)
};
