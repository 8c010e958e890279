#include "PresetDesktop.h"

namespace
{
class SystemPresetDesktop : public PresetDesktop
{
public:
    void showMenu (const juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> chosen) override
    {
        auto shown = menu;
        shown.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target).withMousePosition(), std::move (chosen));
    }

    void askToReplace (const ReplaceQuestion& question, std::function<void (bool)> answer) override
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::NoIcon)
                                 .withTitle (question.title)
                                 .withMessage (question.message)
                                 .withButton (question.okText)
                                 .withButton (question.cancelText);

        juce::AlertWindow::showAsync (options, [answer = std::move (answer)] (int result)
                                      { answer (result == 1); });
    }

    void tell (const juce::String& message) override
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::WarningIcon)
                                 .withTitle ("Presets")
                                 .withMessage (message)
                                 .withButton ("OK");

        juce::AlertWindow::showAsync (options, [] (int) {});
    }

    void reveal (const juce::File& file) override
    {
        file.revealToUser();
    }
};
}

std::unique_ptr<PresetDesktop> makeSystemPresetDesktop()
{
    return std::make_unique<SystemPresetDesktop>();
}
