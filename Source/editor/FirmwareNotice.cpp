#include "FirmwareNotice.h"

#include "ComponentSetup.h"

#include "Globale module/Helpers/Workers.h"
#include "Globale module/UpdateDevice/UpdateOrRepair.h"

#include <algorithm>

namespace
{
using ComponentSetup::setUpFixedLabel;

/** The firmware label's font: 15 high where the notice's line fits beside the first knob and above
    the Bypass lamp, smaller on the smallest windows, where the 15 high text ran over them. */
juce::Font firmwareNoticeFont (const juce::Label& label, juce::Rectangle<int> room)
{
    constexpr float largest = 15.0f, smallest = 6.0f;
    const auto borders = label.getBorderSize();
    const auto width = static_cast<float> (room.getWidth() - borders.getLeftAndRight());
    const auto height = static_cast<float> (room.getHeight() - borders.getTopAndBottom());

    auto font = juce::Font (largest, juce::Font::plain).withTypefaceStyle ("Regular");
    font.setHeight (std::clamp (height, smallest, largest));
    while (font.getHeight() > smallest && font.getStringWidthFloat (FirmwareNotice::notice) > width)
        font.setHeight (std::max (smallest, font.getHeight() - 0.5f));
    return font;
}
}

FirmwareNotice::FirmwareNotice (GlobalData& globalDataToUse, const ProductDesign& productDesignToUse, TCPIP& tcpipToUse, Workers& workersToUse, PageControl& pagesToUse)
    : globalData (globalDataToUse)
    , productDesign (productDesignToUse)
    , tcpip (tcpipToUse)
    , workers (workersToUse)
    , pages (pagesToUse)
{
    updateLabel = std::make_unique<juce::Label> ("new label", "label text");
    setUpFixedLabel (*updateLabel, juce::Font (15.0f, juce::Font::plain), juce::Justification::centredLeft);

    firmwareLabel = std::make_unique<juce::Label> (juce::String(), juce::String());
    setUpFixedLabel (*firmwareLabel, juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"), juce::Justification::topLeft);
}

void FirmwareNotice::startCheckOnce (bool startedByPictureLoading)
{
    if (firmwareCheckStarted)
        return;

    firmwareCheckStarted = true;
    CheckFirmware (startedByPictureLoading);
}

void FirmwareNotice::CheckFirmware (bool startedByPictureLoading)
{
    // Each check has an object of its own, shared with its job, so closing the window never
    // frees it under the running request.
    firmwareCheck = std::make_shared<UpdateOrRepair> (requiredFirmware, firmwareSecondNumber, &tcpip, nullptr, nullptr, &globalData, &productDesign);

    juce::WeakReference<FirmwareNotice> self (this);
    auto check = firmwareCheck;
    workers.reapFinished();
    workers.start ([self, check, startedByPictureLoading] (std::stop_token stop)
                   {
        const auto result = check->checkPellidoFirmware (stop);
        if (stop.stop_requested())
            return;
        juce::MessageManager::callAsync ([self, result, startedByPictureLoading] {
            if (auto* owner = self.get())
                owner->firmwareCheckEnded (result, startedByPictureLoading); }); });
}

void FirmwareNotice::firmwareCheckEnded (int result, bool startedByPictureLoading)
{
    if (result == 1)
    {
        // The firmware page holds only for a moment: the main page follows, the notice shown.
        pages.goToPage (GuiPage::firmwareUpdate);
        firmwareLabel->setText (notice, juce::dontSendNotification);
        firmwareLabel->setVisible (true);
        globalData.repaintRequest.raise();
        pages.goToPage (GuiPage::main);
    }
    else if (result == -5 && ! startedByPictureLoading)
    {
        pages.goToPage (GuiPage::notFound);
    }
}

void FirmwareNotice::placeNotice (const EditorLayout& layout)
{
    firmwareLabel->setBounds (layout.firmwareLabel);
    firmwareLabel->setFont (firmwareNoticeFont (*firmwareLabel, layout.firmwareNoticeRoom));
}
