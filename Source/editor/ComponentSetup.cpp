/*
 * Holds the setup steps the window's parts share: a fixed-text label, a black button with white
 * text, and a switch that applies one entry of a page's visibility table. None of them keeps any
 * state.
 */
#include "ComponentSetup.h"

namespace ComponentSetup
{
void setUpFixedLabel (juce::Label& label, const juce::Font& font, juce::Justification justification)
{
    label.setFont (font);
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setColour (juce::TextEditor::textColourId, juce::Colour (black));
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (transparent));
}

void setUpTextButton (juce::TextButton& button, const juce::String& text, juce::uint32 onColour)
{
    button.setButtonText (text);
    button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                              | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (black));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (white));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (white));
}

void setVisibility (juce::Component* component, Visibility visibility)
{
    // A null component and an unchanged entry both return before setVisible, so a part that was
    // never made, and a page that leaves it alone, keep their current state.
    if (component == nullptr || visibility == Visibility::unchanged)
        return;
    component->setVisible (visibility == Visibility::shown);
}
}
