/*
 * Builds the device page's brightness slider from the range and value held in GlobalData; each
 * change writes the new brightness back and raises brightnessChanged for whoever sends it on.
 */
#include "Settings_Device.h"

#include "Globale module/GlobalData/GlobalData.h"

Settings_Device::Settings_Device (GlobalData* data)
    : globalData (data)
{
    SettingsControls::setUpGroup (brightnessGroup, "Screen brightness");
    addAndMakeVisible (brightnessGroup);

    SettingsControls::setUpSlider (brightnessSlider);
    brightnessSlider.addListener (this);
    addAndMakeVisible (brightnessSlider);

    // Until the unit has reported its range, minimum and maximum are equal: a slider without
    // travel is left disabled rather than given an empty range.
    const float minimum = globalData->brightnessMin;
    const float maximum = globalData->brightnessMax;
    if (maximum > minimum)
    {
        // Step 1 means the slider only takes whole values: a range of 0..100 gives 101 positions.
        brightnessSlider.setRange (minimum, maximum, 1.0);
        // Notified asynchronously, so sliderValueChanged runs later on the message thread, and
        // only if this value differs from the slider's current one.
        brightnessSlider.setValue (globalData->brightness, juce::sendNotificationAsync);
    }
    else
    {
        brightnessSlider.setEnabled (false);
    }

    SettingsControls::setUpLabel (brightLabel, "bright\n");
    addAndMakeVisible (brightLabel);
    SettingsControls::setUpLabel (darkLabel, "dark\n");
    addAndMakeVisible (darkLabel);
}

Settings_Device::~Settings_Device()
{
    brightnessSlider.removeListener (this);
}

void Settings_Device::resized()
{
    brightnessGroup.setBounds (25, 10, 350, 60);
    brightnessSlider.setBounds (90, 30, 220, 25);
    darkLabel.setBounds (35, 30, 47, 24);
    brightLabel.setBounds (320, 30, 55, 24);
}

void Settings_Device::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &brightnessSlider)
        return;

    // Stored before the raise, so a handler of brightnessChanged that reads the brightness sees
    // the new value.
    globalData->brightness = static_cast<float> (brightnessSlider.getValue());
    globalData->brightnessChanged.raise();
}
