#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GlobalData;

/** One picture stretched over the component: the front panel, plain or grey. The picture is scaled
    once per size, not at every paint, so the parts painted above it cost only a copy. */
class Rahmen : public juce::Component
{
public:
    explicit Rahmen (GlobalData* globalData);
    ~Rahmen() override;

    /** Replaces the picture (a shared reference); shows on the next repaint. */
    void SetImage (const juce::Image& newImage);

    void paint (juce::Graphics&) override;

private:
    juce::Image image;
    juce::Image scaledImage; // image at the component's size, made when first painted at that size
    GlobalData* globalData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Rahmen)
};
