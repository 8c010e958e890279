#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GlobalData;

/** The "Device" page of the preferences: the unit's screen brightness. The slider spans the range
    the unit reported; while that range is empty (before the unit reported it) the slider is
    disabled. Moving it asks the knob synchronisation to send the brightness to the unit. */
class Settings_Device : public juce::Component, private juce::Slider::Listener
{
public:
    explicit Settings_Device (GlobalData* globalData);
    ~Settings_Device() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Slider& getBrightnessSlider() noexcept { return brightnessSlider; }

private:
    void sliderValueChanged (juce::Slider* slider) override;

    GlobalData* globalData;
    juce::LookAndFeel_V4 look; // before the children, which use it
    juce::GroupComponent brightnessGroup;
    juce::Slider brightnessSlider;
    juce::Label brightLabel;
    juce::Label darkLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings_Device)
};
