/*
 * Sets up the preferences pages: each page paints its background in the colour its own look gives,
 * and the helpers give groups, sliders and labels the same setup on every page.
 */
#include "SettingsControls.h"

SettingsPage::SettingsPage()
{
    setLookAndFeel (&look);
}

SettingsPage::~SettingsPage()
{
    // Cleared before the member look is destroyed, so the page never points at a look that is
    // gone.
    setLookAndFeel (nullptr);
}

void SettingsPage::paint (juce::Graphics& g)
{
    g.fillAll (look.findColour (juce::ResizableWindow::backgroundColourId));
}

namespace SettingsControls
{
void setUpGroup (juce::GroupComponent& group, const juce::String& title)
{
    group.setText (title);
    group.setTextLabelPosition (juce::Justification::centred);
}

void setUpSlider (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

void setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (15.0f, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
}
}
