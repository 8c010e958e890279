#pragma once

#include "SettingsControls.h"

class GlobalData;

/** The "Plugin" page of the preferences: the window's size, the knobs' resolution and whether
    empty presets from the host are ignored. Each control writes its preference through GlobalData,
    which rewrites the preferences file, and raises the request that applies it. A slider that is
    dragged applies every step at once and rewrites the file once, when the drag ends. */
class Settings_Plugin : public SettingsPage, private juce::Button::Listener, private juce::Slider::Listener
{
public:
    explicit Settings_Plugin (GlobalData* globalData);
    ~Settings_Plugin() override;

    void resized() override;

    juce::Slider& getSizeSlider() noexcept { return sizeSlider; }
    juce::Slider& getResolutionSlider() noexcept { return resolutionSlider; }
    juce::ToggleButton& getZeroPresetToggle() noexcept { return zeroPresetToggle; }

private:
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    GlobalData* globalData;
    juce::GroupComponent sizeGroup;
    juce::Slider sizeSlider;
    juce::Label highLabel;
    juce::Label bigLabel;
    juce::Label smallLabel;
    juce::Label lowLabel;
    juce::GroupComponent resolutionGroup;
    juce::Slider resolutionSlider;
    juce::ToggleButton zeroPresetToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings_Plugin)
};
