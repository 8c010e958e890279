/*
 * Shows the plug-in window's right-click menu and carries out the choice. mouseDown builds the
 * menu from a snapshot of the found units and shows it asynchronously. The result callback only
 * records the chosen id and starts a timer; tick then runs from that timer on the message thread
 * and dispatches the id to its action. menuIps keeps the addresses as they were shown, so a chosen
 * unit is the one the user saw even if the found list has changed since. Windows and message boxes
 * are opened through InstanceWindows, keyed by this instance's GlobalData.
 */
#include "MousePopUpMenue.h"

#include "MenuWindows.h"

#include "Globale module/CallHome/CallHome.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/Helpers/InstanceWindows.h"
#include "Globale module/Helpers/WebBrowser.h"
#include "Globale module/Helpers/Workers.h"
#include "Globale module/Load&Safe/WriteLog.h"
#include "platform/Sockets.h"

namespace
{
constexpr int preferencesWidth = 420;
constexpr int preferencesHeight = 240;
}

MousePopUpMenue::MousePopUpMenue (GlobalData* globalDataToUse, const ProductDesign* productDesignToUse, Workers& workersToUse)
    : globalData (globalDataToUse), productDesign (productDesignToUse), workers (workersToUse)
{
}

MousePopUpMenue::~MousePopUpMenue()
{
    stopTimer();
}

bool MousePopUpMenue::opensMenu (juce::ModifierKeys buttons, GuiPage guiState) noexcept
{
    // Right button only, and never on the presets page: a right click while guiState is presets
    // opens nothing.
    return buttons.isRightButtonDown() && guiState != GuiPage::presets;
}

void MousePopUpMenue::mouseDown (const juce::MouseEvent& event)
{
    if (! opensMenu (juce::ModifierKeys::getCurrentModifiers(), globalData->guiState))
        return;

    // The menu closes by itself when the window goes, and its answer never reaches a menu that
    // has been deleted meanwhile.
    auto options = juce::PopupMenu::Options();
    if (auto* window = event.eventComponent != nullptr ? event.eventComponent->getTopLevelComponent() : nullptr)
    {
        options = options.withDeletionCheck (*window);

        // The framework keeps a menu open only while one of its own windows has the keyboard
        // focus; a plug-in window inside a host's window seldom has it, so the click hands it over.
        if (auto* peer = window->getPeer(); peer != nullptr && ! peer->isFocused())
            peer->grabFocus();
    }

    BuildMenu().showMenuAsync (options, createResultCallback (*this));
}

juce::ModalComponentManager::Callback* MousePopUpMenue::createResultCallback (MousePopUpMenue& menu)
{
    return juce::ModalCallbackFunction::create ([weakMenu = juce::WeakReference<MousePopUpMenue> (&menu)] (int id)
                                                {
                                                    // A dismissed menu also reports an id, 0, and it
                                                    // arrives here like any choice.
                                                    if (auto* alive = weakMenu.get())
                                                        alive->PopupMenuResult (id); });
}

juce::PopupMenu MousePopUpMenue::BuildMenu()
{
    // The count is clamped so a negative or oversized foundIpCount cannot index past menuIps.
    // Slots above found are cleared, so ChangeDevice and getMenuIp never see an address left from
    // an earlier menu.
    const int found = std::clamp (globalData->foundIpCount.load(), 0, maxOfferedUnits);
    for (int n = 1; n <= maxOfferedUnits; ++n)
        menuIps[static_cast<size_t> (n)] = n <= found ? globalData->foundIps.get (n) : std::string();

    const auto inUse = globalData->deviceIp.get();
    const auto productName = juce::String::fromUTF8 (productDesign->productName.c_str());

    juce::PopupMenu units;
    // Items are numbered by slot, so id changeDeviceBaseId + n maps back to menuIps[n]. The
    // address in use is left out but keeps its number: with units in slots 1 to 3 and slot 2 in
    // use, only base+1 and base+3 are offered.
    for (int n = 1; n <= found; ++n)
        if (const auto& address = menuIps[static_cast<size_t> (n)]; address != inUse)
            units.addItem (changeDeviceBaseId + n, juce::String::fromUTF8 (address.c_str()));

    juce::PopupMenu menu;
    menu.addItem (showIpAddressId, "Show IP Adress");
    menu.addItem (openInBrowserId, "Open " + productName + " in browser");
    menu.addSubMenu ("Change " + productName, units);
    menu.addSeparator();
    menu.addItem (searchForUpdateId, "Search for update");
    menu.addSeparator();
    menu.addItem (preferencesId, "Preferences");
    menu.addSeparator();
    menu.addItem (aboutId, "About");
    return menu;
}

void MousePopUpMenue::PopupMenuResult (int id)
{
    // Only the id is stored here; the action runs later from tick, after this callback has
    // returned.
    chosenItem = id;
    itemChosen = true;

    // The timer runs only while a choice waits: an idle window costs no wake-ups for the menu.
    startTimer (timerPeriodMs);
}

void MousePopUpMenue::timerCallback()
{
    tick();
}

void MousePopUpMenue::tick()
{
    // The timer is stopped first, so each choice runs its action once; a tick with no pending
    // choice does nothing.
    stopTimer();
    if (! itemChosen)
        return;
    itemChosen = false;

    const int id = chosenItem;
    switch (id)
    {
        case showIpAddressId:
            ShowIpAddress();
            break;
        case openInBrowserId:
            OpenInBrowser();
            break;
        case searchForUpdateId:
            SearchForUpdate();
            break;
        case preferencesId:
            OpenPreferences();
            break;
        case aboutId:
            OpenAbout();
            break;
        default:
            // Ids above the fixed items map to unit slots 1 to maxOfferedUnits; any other id, such
            // as a dismissal's 0 outside that range, is ignored.
            if (id > changeDeviceBaseId && id <= changeDeviceBaseId + maxOfferedUnits)
                ChangeDevice (id - changeDeviceBaseId);
            break;
    }
}

std::string MousePopUpMenue::getMenuIp (int n) const
{
    // Slot 0 is accepted but BuildMenu never fills it; numbers outside the range give an empty
    // text.
    return n >= 0 && n <= maxOfferedUnits ? menuIps[static_cast<size_t> (n)] : std::string();
}

void MousePopUpMenue::ShowIpAddress()
{
    const auto box = juce::MessageBoxOptions()
                         .withIconType (juce::MessageBoxIconType::NoIcon)
                         .withTitle ("IP address")
                         .withMessage (juce::String::fromUTF8 (globalData->deviceIp.get().c_str()))
                         .withButton ("OK");
    InstanceWindows::showMessageBox (InstanceWindows::idOf (globalData), box, {});
}

void MousePopUpMenue::OpenInBrowser()
{
    // The address goes to the system's browser launcher: only a plain dotted address is handed on.
    const auto address = globalData->deviceIp.get();
    if (platform::parseIpv4 (address).has_value())
        WebBrowser::open (juce::URL ("http://" + juce::String (address)));
}

void MousePopUpMenue::ChangeDevice (int n)
{
    if (n < 1 || n > maxOfferedUnits)
        return;

    // The snapshot of the menu that was shown, not the list as it stands now.
    const auto address = menuIps[static_cast<size_t> (n)];
    // SetIP switches this instance to the chosen unit; the master also records the address as used
    // in slot 1.
    globalData->SetIP (address);
    LUMORA_LOG (20 + n, juce::String::fromUTF8 (address.c_str()), productDesign->productName);

    if (globalData->isMaster)
        globalData->SetUsedIp (1, address);

    // The processor's tick connects to the address and reads the unit's serial number and port.
    globalData->refreshDeviceInfoRequest.raise();
}

void MousePopUpMenue::SearchForUpdate()
{
    CallHome (globalData, productDesign).ManualCheck (workers);
}

void MousePopUpMenue::OpenPreferences()
{
    const auto title = juce::String::fromUTF8 (productDesign->productName.c_str()) + " Preferences";
    auto window = MenuWindows::makePreferences (title, globalData);
    // The window gets a fixed 420 by 240 size before InstanceWindows takes ownership of it.
    window->setSize (preferencesWidth, preferencesHeight);
    InstanceWindows::open (InstanceWindows::idOf (globalData), std::move (window), false);
}

void MousePopUpMenue::OpenAbout()
{
    // Each std::string is read as UTF-8, so non-ASCII characters in a serial, version or website
    // survive into the about box.
    auto window = MenuWindows::makeAbout (juce::String::fromUTF8 (globalData->deviceSerial.get().c_str()),
                                          juce::String::fromUTF8 (productDesign->versionText.c_str()),
                                          juce::String::fromUTF8 (productDesign->makerWebsite.c_str()));
    InstanceWindows::open (InstanceWindows::idOf (globalData), std::move (window), true);
}
