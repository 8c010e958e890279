/*
 * Builds the preferences window: the two pages are members shown in a tab component, which the
 * window displays without owning it, at fixed bounds with a margin and an outline drawn around it.
 */
#include "Settings_Document.h"

#include "Globale module/Helpers/InstanceWindows.h"

namespace
{
const juce::Colour tabColour (0xff5c5c5c);
const juce::Colour outlineColour (0xff808080);
}

Settings_Document::Settings_Document (const juce::String& title, juce::Colour backgroundColour, GlobalData* data)
    : juce::DocumentWindow (title, backgroundColour, juce::DocumentWindow::allButtons, false)
    , globalData (data)
    , devicePage (data)
    , pluginPage (data)
{
    tabs.setTabBarDepth (30);
    // The pages are members of this window, so false keeps the tabs from deleting them.
    tabs.addTab ("Device", tabColour, &devicePage, false);
    tabs.addTab ("Plugin", tabColour, &pluginPage, false);
    tabs.setCurrentTabIndex (0);

    // The window's own layout does nothing, so these bounds stay: a margin shows around the tabs.
    tabs.setBounds (10, 10, 400, 220);
    setContentNonOwned (&tabs, false);
}

Settings_Document::~Settings_Document()
{
    // The base window is destroyed after the members, so it must stop referring to the tabs before
    // they go.
    clearContentComponent();
}

void Settings_Document::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (outlineColour);
    g.drawRect (getLocalBounds(), 1);
}

void Settings_Document::resized()
{
}

void Settings_Document::closeButtonPressed()
{
    InstanceWindows::close (this);
}
