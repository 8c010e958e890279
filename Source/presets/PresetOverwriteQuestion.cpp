/*
 * Shows the overwrite question as an asynchronous message box with two buttons and passes the
 * chosen button's result to the answer callback; the file itself is not named in the box.
 */
#include "PresetOverwriteQuestion.h"

void PresetOverwriteBox::ask (const juce::File&, std::function<void (int)> answer)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::NoIcon)
                             .withTitle ("Preset already exists")
                             .withMessage ("This Preset already exists. Do you want to replace it?")
                             .withButton ("Ok")
                             .withButton ("Cancel");

    juce::AlertWindow::showAsync (options, std::move (answer));
}
