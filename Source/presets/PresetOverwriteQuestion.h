#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Asks whether an existing preset file may be replaced. The answer arrives later, on the message
    thread: 1 for "Ok", 0 for "Cancel". Tests give the processor an answer of their own. */
class PresetOverwriteQuestion
{
public:
    virtual ~PresetOverwriteQuestion() = default;
    virtual void ask (const juce::File& preset, std::function<void (int)> answer) = 0;
};

/** The asynchronous box the user sees: no icon, no owner window. */
class PresetOverwriteBox : public PresetOverwriteQuestion
{
public:
    void ask (const juce::File& preset, std::function<void (int)> answer) override;
};
