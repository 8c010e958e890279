#include "Settings_Plugin.h"

#include "Globale module/GlobalData/GlobalData.h"

Settings_Plugin::Settings_Plugin (GlobalData* data)
    : globalData (data)
{
    SettingsControls::setUpGroup (sizeGroup, "Plugin size");
    addAndMakeVisible (sizeGroup);

    SettingsControls::setUpSlider (sizeSlider);
    sizeSlider.setRange (0.0, 5.0, 0.0);
    sizeSlider.addListener (this);
    addAndMakeVisible (sizeSlider);

    SettingsControls::setUpLabel (highLabel, "high\n");
    addAndMakeVisible (highLabel);
    SettingsControls::setUpLabel (bigLabel, "big\n");
    addAndMakeVisible (bigLabel);
    SettingsControls::setUpLabel (smallLabel, "small\n");
    addAndMakeVisible (smallLabel);
    SettingsControls::setUpLabel (lowLabel, "low\n");
    addAndMakeVisible (lowLabel);

    SettingsControls::setUpGroup (resolutionGroup, "Poti resolution");
    addAndMakeVisible (resolutionGroup);

    // Opens at 1, the finest steps, whatever the current resolution.
    SettingsControls::setUpSlider (resolutionSlider);
    resolutionSlider.setRange (1.0, 1000.0, 1.0);
    resolutionSlider.addListener (this);
    addAndMakeVisible (resolutionSlider);

    zeroPresetToggle.setButtonText ("Ignore emptpy presets (ProTools)");
    zeroPresetToggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    zeroPresetToggle.setToggleState (globalData->zeroPreset, juce::dontSendNotification);
    zeroPresetToggle.addListener (this);
    addAndMakeVisible (zeroPresetToggle);

    // Announced asynchronously: when the size differs from the slider's start, the handler runs
    // once shortly after the window opened and writes the current size back.
    sizeSlider.setValue (globalData->sizeFactor, juce::sendNotificationAsync);
}

Settings_Plugin::~Settings_Plugin()
{
    zeroPresetToggle.removeListener (this);
    resolutionSlider.removeListener (this);
    sizeSlider.removeListener (this);
}

void Settings_Plugin::resized()
{
    sizeGroup.setBounds (25, 10, 350, 60);
    sizeSlider.setBounds (90, 30, 220, 24);
    smallLabel.setBounds (40, 30, 45, 24);
    bigLabel.setBounds (320, 30, 47, 24);
    resolutionGroup.setBounds (25, 80, 350, 60);
    resolutionSlider.setBounds (90, 104, 220, 24);
    highLabel.setBounds (40, 103, 47, 24);
    lowLabel.setBounds (320, 103, 47, 24);
    zeroPresetToggle.setBounds (80, 150, 250, 24);
}

void Settings_Plugin::sliderValueChanged (juce::Slider* slider)
{
    // A drag changes the value many times a second: each step applies at once, and the file is
    // rewritten when the drag ends rather than on the message thread at every step.
    const bool dragging = slider->getThumbBeingDragged() >= 0;

    if (slider == &sizeSlider)
    {
        const auto size = static_cast<float> (sizeSlider.getValue());
        if (dragging)
            globalData->sizeFactor = size;
        else
            globalData->SetSize (size);
        globalData->relayoutRequest.raise();
    }
    else if (slider == &resolutionSlider)
    {
        const auto resolution = static_cast<float> (resolutionSlider.getValue());
        if (dragging)
            globalData->knobResolution = resolution;
        else
            globalData->SetKnobResolution (resolution);
        globalData->knobResolutionChanged.raise();
    }
}

void Settings_Plugin::sliderDragEnded (juce::Slider* slider)
{
    if (slider == &sizeSlider)
        globalData->SetSize (static_cast<float> (sizeSlider.getValue()));
    else if (slider == &resolutionSlider)
        globalData->SetKnobResolution (static_cast<float> (resolutionSlider.getValue()));
}

void Settings_Plugin::buttonClicked (juce::Button* button)
{
    if (button == &zeroPresetToggle)
        globalData->SetZeroPreset (zeroPresetToggle.getToggleState());
}
