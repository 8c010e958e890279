#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The about box: the logo on its band, the plug-in's version and the unit's serial number, a
    link to the maker's web site and a "Close" button. Both texts are fixed when it is made. It
    belongs to itself: the right-click menu hands it to InstanceWindows, which deletes it when
    "Close" or the title bar's close button is pressed, or when its instance goes. */
class AboutUs : public juce::DocumentWindow, private juce::Button::Listener
{
public:
    static constexpr int width = 300;
    static constexpr int height = 300;

    AboutUs (const juce::String& title,
             juce::Colour backgroundColour,
             const juce::String& serialNumber,
             const juce::String& version,
             const juce::String& website);
    ~AboutUs() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void closeButtonPressed() override;

    const juce::String& getVersionText() const noexcept { return versionText; }
    const juce::String& getSerialText() const noexcept { return serialText; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::HyperlinkButton& getLink() noexcept { return link; }

private:
    void buttonClicked (juce::Button* button) override;

    juce::String versionText;
    juce::String serialText;
    juce::TextButton closeButton { "new button" };
    juce::HyperlinkButton link;
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutUs)
};
