#include "DeviceChoiceDialogs.h"

#include "Globale module/TCPIP/TCP & IP.h"

#include <algorithm>
#include <functional>
#include <utility>

DeviceChoiceDialogs::DeviceChoiceDialogs (GlobalData& globalDataToUse,
                                          const ProductDesign& productDesignToUse,
                                          TCPIP& tcpipToUse,
                                          Broadcast& broadcastToUse,
                                          PageControl& pagesToUse,
                                          juce::Component& windowToRepaint,
                                          juce::LookAndFeel& okLookToUse)
    : globalData (globalDataToUse)
    , productDesign (productDesignToUse)
    , tcpip (tcpipToUse)
    , broadcast (broadcastToUse)
    , pages (pagesToUse)
    , window (windowToRepaint)
    , okLook (okLookToUse)
{
}

DeviceChoiceDialogs::~DeviceChoiceDialogs() = default;

void DeviceChoiceDialogs::showRequestedDialogs()
{
    if (globalData.chooseDeviceDialogRequest.take())
        ShowSeveralDevicesDialog();
    if (globalData.usualDeviceMissingDialogRequest.take())
        ShowDeviceMissingDialog();
    if (globalData.presetDeviceMissingDialogRequest.take())
        ShowDeviceMissingDialogTwin();
    if (globalData.allOccupiedDialogRequest.take())
        ShowOccupiedDevicesDialog();
}

void DeviceChoiceDialogs::ShowSeveralDevicesDialog()
{
    showDeviceChoiceDialog (DeviceChoiceDialog::Kind::severalDevices);
}

void DeviceChoiceDialogs::ShowDeviceMissingDialog()
{
    showDeviceChoiceDialog (DeviceChoiceDialog::Kind::usualDeviceMissing);
}

void DeviceChoiceDialogs::ShowDeviceMissingDialogTwin()
{
    showDeviceChoiceDialog (DeviceChoiceDialog::Kind::presetDeviceMissing);
}

void DeviceChoiceDialogs::ShowOccupiedDevicesDialog()
{
    showDeviceChoiceDialog (DeviceChoiceDialog::Kind::allOccupied);
}

void DeviceChoiceDialogs::showDeviceChoiceDialog (DeviceChoiceDialog::Kind kind)
{
    globalData.devicePendingChoice = true;

    auto content = DeviceChoiceDialog::make (kind, productDesign.productName, globalData, broadcast);
    auto& owner = deviceDialogs[static_cast<size_t> (content.owner)];

    // The earlier dialog of this owner goes; its answer, 0, no longer counts.
    owner.window.reset();
    owner.number = ++dialogsShown;

    auto dialog = std::make_unique<juce::AlertWindow> (content.title, content.message, juce::MessageBoxIconType::NoIcon, nullptr);
    if (content.usesOkLook)
        dialog->setLookAndFeel (&okLook);

    dialog->addComboBox ("device", content.entries, {});
    dialog->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    if (content.hasCancel)
        dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    DeviceDialogAnswer answer { juce::WeakReference<DeviceChoiceDialogs> (this), content.owner, owner.number };
    std::function<void (int)> callback;
    if (kind == DeviceChoiceDialog::Kind::severalDevices)
        callback = AlertMoreThenOneDevice_Callback { answer };
    else
        callback = AlertWrongSerialMoreDevices_Callback { answer };

    owner.content = std::move (content);
    owner.window = std::move (dialog);
    owner.window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (callback)), false);
}

void DeviceChoiceDialogs::DeviceDialogAnswer::operator() (int result) const
{
    if (auto* open = dialogs.get())
        open->deviceDialogAnswered (owner, dialogNumber, result);
}

void DeviceChoiceDialogs::deviceDialogAnswered (int ownerIndex, int dialogNumber, int result)
{
    if (ownerIndex < 0 || ownerIndex >= static_cast<int> (deviceDialogs.size()))
        return;

    auto& owner = deviceDialogs[static_cast<size_t> (ownerIndex)];
    if (owner.window == nullptr || owner.number != dialogNumber)
        return; // a replaced dialog: only the newer one can choose

    int position = 0;
    if (result == 1)
        if (auto* list = owner.window->getComboBoxComponent ("device"))
            position = list->getSelectedItemIndex() + 1;

    chosenDeviceIndex = position;
    chosenDevice = owner.content.unitAt (position);
    deviceChosen = true;

    // Answered: the dialog goes now rather than stay on screen with buttons that do nothing.
    owner.window.reset();
}

bool DeviceChoiceDialogs::isDeviceDialogOpen() const noexcept
{
    return std::any_of (deviceDialogs.begin(), deviceDialogs.end(), [] (const DeviceDialogOwner& owner)
                        { return owner.window != nullptr; });
}

juce::AlertWindow* DeviceChoiceDialogs::getDeviceDialog (int owner) noexcept
{
    if (owner < 0 || owner >= static_cast<int> (deviceDialogs.size()))
        return nullptr;
    return deviceDialogs[static_cast<size_t> (owner)].window.get();
}

void DeviceChoiceDialogs::adoptChosenDevice()
{
    if (! deviceChosen)
        return;
    deviceChosen = false;

    // The unit comes from what the answered dialog showed, not from lists that changed since.
    const auto unit = std::exchange (chosenDevice, std::nullopt);
    if (! unit)
    {
        // Cancel, Escape or an empty list: nothing is adopted. Another open dialog still asks.
        if (! isDeviceDialogOpen())
            declineDeviceChoice();
        return;
    }

    tcpip.SetIP (unit->address);
    globalData.SetIP (unit->address);

    // A unit the instance did not hear itself (a master's offer) has no serial text here; the
    // stored serial is then left as it is rather than emptied.
    if (! unit->serial.empty())
        globalData.SetSerial (unit->serial);

    globalData.deviceConnected = true;
    globalData.deviceInfoRequest.raise();
    globalData.SetDeviceFinderDone();
    globalData.devicePendingChoice = false; // last: a waiting hand-over reads the address now
}

void DeviceChoiceDialogs::declineDeviceChoice()
{
    // Without a unit in use the search ends on the address entry, and a waiting hand-over finds
    // no address and takes nothing. A unit adopted from another dialog stays.
    if (! globalData.deviceConnected)
    {
        globalData.SetIP ({});
        globalData.SetDeviceFinderDone();
        globalData.repaintRequest.raise();
        pages.goToPage (GuiPage::notFound);
        window.repaint();
    }

    globalData.devicePendingChoice = false;
}

void DeviceChoiceDialogs::closeAll()
{
    // The dialogs go before the looks they may use.
    if (deviceChosen)
        adoptChosenDevice();
    const bool dialogOpen = isDeviceDialogOpen();
    for (auto& owner : deviceDialogs)
        owner.window.reset();
    if (dialogOpen)
        declineDeviceChoice();
}
