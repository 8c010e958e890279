#pragma once

#include "Settings_Device.h"
#include "Settings_Plugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GlobalData;

/** The preferences window with its two tabs, "Device" and "Plugin". It belongs to itself: the
    right-click menu hands it to InstanceWindows, which puts it on the screen and deletes it when
    its close button is pressed or its instance goes. Its layout never changes the tabs' place. */
class Settings_Document : public juce::DocumentWindow
{
public:
    Settings_Document (const juce::String& title, juce::Colour backgroundColour, GlobalData* globalData);
    ~Settings_Document() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void closeButtonPressed() override;

    juce::TabbedComponent& getTabs() noexcept { return tabs; }
    Settings_Device& getDevicePage() noexcept { return devicePage; }
    Settings_Plugin& getPluginPage() noexcept { return pluginPage; }

private:
    GlobalData* globalData;
    Settings_Device devicePage; // before the tabs, which show them
    Settings_Plugin pluginPage;
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings_Document)
};
