#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The bezel around the meter window: a fixed picture, transparent over the needle's swing. The
    picture is decoded off the message thread and handed over once it is there; until then the
    bezel draws nothing. */
class MyRahmen : public juce::Component
{
public:
    MyRahmen();
    ~MyRahmen() override;

    void setPicture (const juce::Image& picture);
    bool hasPicture() const noexcept { return bezel != nullptr; }

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    std::unique_ptr<juce::Drawable> bezel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyRahmen)
};
