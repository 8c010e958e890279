#pragma once

#include "SettingsControls.h"

class GlobalData;

/** The "Device" page of the preferences: the unit's screen brightness. The slider spans the range
    the unit reported; while that range is empty (before the unit reported it) the slider is
    disabled. Moving it asks the knob synchronisation to send the brightness to the unit. */
class Settings_Device : public SettingsPage, private juce::Slider::Listener
{
public:
    explicit Settings_Device (GlobalData* globalData);
    ~Settings_Device() override;

    void resized() override;

    juce::Slider& getBrightnessSlider() noexcept { return brightnessSlider; }

private:
    void sliderValueChanged (juce::Slider* slider) override;

    GlobalData* globalData;
    juce::GroupComponent brightnessGroup;
    juce::Slider brightnessSlider;
    juce::Label brightLabel;
    juce::Label darkLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings_Device)
};
