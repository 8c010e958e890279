/*
 * Factories for the two windows opened from the menu: each builds a new preferences or about
 * window with a white background and hands its ownership to the caller.
 */
#include "Globale module/MouseMenue/MenuWindows.h"

#include "AboutUs.h"
#include "Settings_Document.h"

namespace MenuWindows
{
std::unique_ptr<juce::DocumentWindow> makePreferences (const juce::String& title, GlobalData* globalData)
{
    return std::make_unique<Settings_Document> (title, juce::Colours::white, globalData);
}

std::unique_ptr<juce::DocumentWindow> makeAbout (const juce::String& serial, const juce::String& version, const juce::String& website)
{
    return std::make_unique<AboutUs> ("About", juce::Colours::white, serial, version, website);
}
}
