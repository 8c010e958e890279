/*
 * Keeps one label in step with GlobalData's stateSilence and its port. follow, called each frame,
 * rewrites the text only when either value changed, and shows the label only on the main page.
 * place and fitFont size the font to the label's bounds.
 */
#include "StateSilenceNotice.h"

#include "ComponentSetup.h"

#include <algorithm>

StateSilenceNotice::StateSilenceNotice (GlobalData& globalDataToUse)
    : globalData (globalDataToUse)
{
    ComponentSetup::setUpFixedLabel (label, juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"), juce::Justification::centredLeft);
    // With no border, fitFont can use the label's whole height.
    label.setBorderSize ({});
    // It lies over the knobs' upper edge: a click there still turns the knob.
    label.setInterceptsMouseClicks (false, false);
    label.setVisible (false);
}

void StateSilenceNotice::follow (bool mainPageShown)
{
    const auto port = globalData.stateSilencePort.load();
    const auto silence = globalData.stateSilence.load();
    // Comparing with the shown values keeps setText and font fitting off frames where nothing
    // changed.
    if (silence != shownSilence || port != shownPort)
    {
        shownSilence = silence;
        shownPort = port;
        label.setText (stateSilenceNotice (silence, port), juce::dontSendNotification);
        fitFont();
    }

    const bool show = mainPageShown && silence != StateSilence::none;
    if (label.isVisible() != show)
    {
        label.setVisible (show);
        if (show)
            label.toFront (false);
    }
}

void StateSilenceNotice::place (const EditorLayout& layout)
{
    label.setBounds (layout.stateSilenceNotice);
    // New bounds change the height and width, so the font is fitted again.
    fitFont();
}

void StateSilenceNotice::fitFont()
{
    // As high as the line allows, and smaller where the text would run into the meter.
    constexpr float smallest = 6.0f;
    auto font = label.getFont();
    font.setHeight (std::max (smallest, static_cast<float> (label.getHeight())));
    // The font shrinks in steps of 0.5. For example, a 20-high label whose text is too wide tries
    // 19.5, then 19, and so on until the text fits or the height reaches 6.
    while (font.getHeight() > smallest && font.getStringWidthFloat (label.getText()) > static_cast<float> (label.getWidth()))
        font.setHeight (std::max (smallest, font.getHeight() - 0.5f));
    label.setFont (font);
}
