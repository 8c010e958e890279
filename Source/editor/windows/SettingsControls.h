#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look the preferences pages give their controls. */
namespace SettingsControls
{
/** A group frame with its title centred. */
void setUpGroup (juce::GroupComponent& group, const juce::String& title);

/** A horizontal slider without a text box. */
void setUpSlider (juce::Slider& slider);

/** A fixed caption: plain 15-point text, left-aligned and vertically centred, not editable. */
void setUpLabel (juce::Label& label, const juce::String& text);
}
