#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A page of the preferences: it lends its controls the framework's plain look, which outlives
    them as a base member, and fills its background in that look's colour. */
class SettingsPage : public juce::Component
{
public:
    SettingsPage();
    ~SettingsPage() override;

    void paint (juce::Graphics&) override;

private:
    juce::LookAndFeel_V4 look;

    JUCE_DECLARE_NON_COPYABLE (SettingsPage)
};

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
