#pragma once

#include "Globale module/PresetPage/PresetDesktop.h"

#include <functional>
#include <vector>

namespace lumora::test
{
/** Stands in for the desktop without a display: keeps every menu, question, message and reveal,
    and lets the test answer the menus and questions itself. */
struct RecordingPresetDesktop : public PresetDesktop
{
    struct Menu
    {
        juce::PopupMenu menu;
        juce::Component* target = nullptr;
        std::function<void (int)> chosen;

        /** "text" for an enabled item, "(text)" for a disabled one, in menu order. */
        juce::StringArray items() const
        {
            juce::StringArray texts;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                const auto& item = it.getItem();
                texts.add (item.isEnabled ? item.text : "(" + item.text + ")");
            }
            return texts;
        }
    };

    struct Question
    {
        ReplaceQuestion texts;
        std::function<void (bool)> answer;
    };

    void showMenu (const juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> chosen) override
    {
        menus.push_back ({ menu, &target, std::move (chosen) });
    }

    void askToReplace (const ReplaceQuestion& question, std::function<void (bool)> answer) override
    {
        questions.push_back ({ question, std::move (answer) });
    }

    void tell (const juce::String& message) override { messages.add (message); }
    void reveal (const juce::File& file) override { revealed.push_back (file); }

    std::vector<Menu> menus;
    std::vector<Question> questions;
    juce::StringArray messages;
    std::vector<juce::File> revealed;
};
}
