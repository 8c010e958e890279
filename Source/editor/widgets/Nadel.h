#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The white needle of the level meter; the editor sizes it and turns it about its lower middle. */
class Nadel : public juce::Component
{
public:
    Nadel();
    ~Nadel() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Nadel)
};
