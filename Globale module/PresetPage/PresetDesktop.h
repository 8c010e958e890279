#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class GlobalData;

/** The texts of a question whether an existing preset may be replaced. */
struct ReplaceQuestion
{
    juce::String title, message, okText, cancelText;
};

/** What the preset browser asks of the desktop: its menus, questions and messages, all
    asynchronous, and the system's file manager. Answers arrive later on the message thread; the
    callers bind them so that they cannot reach a column, cell or page that is gone by then. Tests
    put a recorder in its place, since none of these can be shown without a display. */
class PresetDesktop
{
public:
    virtual ~PresetDesktop() = default;

    /** Shows a menu at the mouse; chosen receives the item's id, 0 when it was dismissed. */
    virtual void showMenu (const juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> chosen) = 0;

    /** Asks an OK/Cancel question; answer receives true for OK. */
    virtual void askToReplace (const ReplaceQuestion& question, std::function<void (bool)> answer) = 0;

    /** Tells the user why an operation changed nothing. */
    virtual void tell (const juce::String& message) = 0;

    /** Opens the system's file manager on a file or folder. */
    virtual void reveal (const juce::File& file) = 0;
};

/** The real desktop: framework menus, message boxes that close with the plug-in instance, and the
    system's file manager. */
std::unique_ptr<PresetDesktop> makeSystemPresetDesktop (const GlobalData* instance);
