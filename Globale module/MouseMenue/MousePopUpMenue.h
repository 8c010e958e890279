#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <string>

class GlobalData;
class ProductDesign;
class Workers;
enum class GuiPage;

/** The plug-in window's right-click menu. The editor registers it as a mouse listener of the
    window and all its children. A right click anywhere but on the preset page opens the menu;
    the chosen item is stored, and the menu's 20 ms timer, which runs while a choice waits,
    carries it out on its next tick. */
class MousePopUpMenue : public juce::MouseListener, private juce::Timer
{
public:
    enum ItemId
    {
        showIpAddressId = 8,
        openInBrowserId = 9,
        searchForUpdateId = 12,
        preferencesId = 13,
        aboutId = 20,
        changeDeviceBaseId = 30 // unit n of the sub-menu has the id 30 + n
    };

    static constexpr int maxOfferedUnits = 10;
    static constexpr int timerPeriodMs = 20;

    /** The workers run the manual update check's request, so the message thread never waits for it. */
    MousePopUpMenue (GlobalData* globalData, const ProductDesign* productDesign, Workers& workers);
    ~MousePopUpMenue() override;

    void mouseDown (const juce::MouseEvent& event) override;

    /** Whether a click with these mouse buttons opens the menu on this page: the right button,
        and not on the preset page. */
    static bool opensMenu (juce::ModifierKeys buttons, GuiPage guiState) noexcept;

    /** Takes a snapshot of the found units and builds the menu from it; the unit in use is left out. */
    juce::PopupMenu BuildMenu();

    /** The menu's answer: stores the chosen id (0 when the menu was closed without a choice). */
    void PopupMenuResult (int id);

    /** The callback that hands the shown menu's answer to PopupMenuResult; it does nothing once
        the menu has been deleted. */
    static juce::ModalComponentManager::Callback* createResultCallback (MousePopUpMenue& menu);

    /** One timer pass: carries out a stored choice. */
    void tick();

    void ShowIpAddress();
    void OpenInBrowser();
    void ChangeDevice (int n);
    void SearchForUpdate();
    void OpenPreferences();
    void OpenAbout();

    /** The address offered as unit n (1 to 10) by the last menu built. */
    std::string getMenuIp (int n) const;

private:
    void timerCallback() override;

    bool itemChosen = false;
    int chosenItem = 0;
    GlobalData* globalData;
    const ProductDesign* productDesign;
    Workers& workers;
    std::array<std::string, maxOfferedUnits + 1> menuIps; // entry 0 stays empty

    JUCE_DECLARE_WEAK_REFERENCEABLE (MousePopUpMenue)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MousePopUpMenue)
};
