/*
 * Puts the page's desktop work on the real system: framework popup menus, message boxes tied to
 * the plug-in instance through InstanceWindows, and the platform's file manager. The factory at
 * the end is the only way to get one, behind the PresetDesktop interface.
 */
#include "PresetDesktop.h"

#include "Globale module/Helpers/InstanceWindows.h"
#include "platform/FileManager.h"

namespace
{
/** Its message boxes belong to the plug-in instance and close when it goes, so none outlives
    the instance or the loaded library. */
class SystemPresetDesktop : public PresetDesktop
{
public:
    // Only the instance's id is kept, not the GlobalData pointer; every message box is shown under
    // that id.
    explicit SystemPresetDesktop (const GlobalData* instance)
        : owner (InstanceWindows::idOf (instance))
    {
    }

    void showMenu (const juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> chosen) override
    {
        auto shown = menu;
        // The menu is shown from a local copy at the mouse position, beside target.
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

        // The answer is bound into the callback; any result other than 1 reaches it as false.
        InstanceWindows::showMessageBox (owner, options, [answer = std::move (answer)] (int result)
                                         { answer (result == 1); });
    }

    void tell (const juce::String& message) override
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::WarningIcon)
                                 .withTitle ("Presets")
                                 .withMessage (message)
                                 .withButton ("OK");

        // There is no callback: nothing follows when the box closes.
        InstanceWindows::showMessageBox (owner, options, {});
    }

    void reveal (const juce::File& file) override
    {
        platform::revealInFileManager (file);
    }

private:
    InstanceWindows::InstanceId owner;
};
}

std::unique_ptr<PresetDesktop> makeSystemPresetDesktop (const GlobalData* instance)
{
    return std::make_unique<SystemPresetDesktop> (instance);
}
