/*
 * Builds the about window: a blue band with the logo, the version and serial texts painted at
 * fixed positions, the web link as its content, and a Close button added beside it. Both ways of
 * closing go through InstanceWindows::close.
 */
#include "AboutUs.h"

#include "Globale module/Helpers/InstanceWindows.h"

#include <BinaryData.h>

namespace
{
const juce::Colour bandColour (0xff07305c);
}

AboutUs::AboutUs (const juce::String& title,
                  juce::Colour backgroundColour,
                  const juce::String& serialNumber,
                  const juce::String& version,
                  const juce::String& website)
    : juce::DocumentWindow (title, backgroundColour, juce::DocumentWindow::allButtons, false)
    , versionText ("Version : " + version + "\n")
    , serialText ("Serial number : " + serialNumber)
    , link (website, juce::URL (website))
    , logo (juce::ImageCache::getFromMemory (BinaryData::aboutLogo_png, BinaryData::aboutLogo_pngSize))
{
    closeButton.setButtonText ("Close");
    closeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    closeButton.addListener (this);
    juce::Component::addAndMakeVisible (closeButton); // beside the content, which is the link

    // Not owned, because the link is a member; the destructor clears the content before the
    // members are destroyed.
    setContentNonOwned (&link, false);
    link.setTooltip (website);
    link.setButtonText (website);

    setSize (width, height);
}

AboutUs::~AboutUs()
{
    // Removing the listener and clearing the content first stops the window from referring to
    // members as they are destroyed.
    closeButton.removeListener (this);
    clearContentComponent();
}

void AboutUs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);

    g.setColour (bandColour);
    g.fillRect (0, 0, 300, 150);
    // The whole logo is scaled into 230 x 80 and centred on the 300-wide band, with a margin of 35
    // pixels on each side.
    g.drawImage (logo, 35, 35, 230, 80, 0, 0, logo.getWidth(), logo.getHeight());

    g.setColour (juce::Colours::black);
    g.drawText (versionText, 88, 160, 128, 24, juce::Justification::centredLeft, true);
    g.drawText (serialText, 48, 224, 200, 24, juce::Justification::centredLeft, true);
}

void AboutUs::resized()
{
    closeButton.setBounds (112, 256, 78, 24);
    link.setBounds (24, 192, 248, 24);
}

void AboutUs::closeButtonPressed()
{
    InstanceWindows::close (this);
}

void AboutUs::buttonClicked (juce::Button* button)
{
    // Only the Close button has this listener; the check ignores any other sender.
    if (button == &closeButton)
        InstanceWindows::close (this);
}
