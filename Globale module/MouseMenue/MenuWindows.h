#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class GlobalData;

/** The windows the right-click menu opens: the preferences and the about box. They are the
    plug-in's window code (Source/editor/windows/MenuWindows.cpp makes them); the menu reaches them
    through this header alone, the one link from it into the window's folders. */
namespace MenuWindows
{
std::unique_ptr<juce::DocumentWindow> makePreferences (const juce::String& title, GlobalData* globalData);

std::unique_ptr<juce::DocumentWindow> makeAbout (const juce::String& serial, const juce::String& version, const juce::String& website);
}
