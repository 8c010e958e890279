#pragma once

#include "PageVisibility.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Steps the window's parts share when they set up and show their components. */
namespace ComponentSetup
{
constexpr juce::uint32 black = 0xff000000;
constexpr juce::uint32 white = 0xffffffff;
constexpr juce::uint32 transparent = 0x00000000;

/** A label that shows a fixed text: not editable, black text on no background. */
void setUpFixedLabel (juce::Label& label, const juce::Font& font, juce::Justification justification);

/** A black text button with white text, connected on all four edges. */
void setUpTextButton (juce::TextButton& button, const juce::String& text, juce::uint32 onColour);

/** Shows or hides a component as a page's table says; a missing one and "unchanged" change nothing. */
void setVisibility (juce::Component* component, Visibility visibility);
}
