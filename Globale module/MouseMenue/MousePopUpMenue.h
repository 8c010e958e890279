#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GlobalData;
class ProductDesign;

/** The plug-in window's right-click menu. The editor registers it as a mouse listener of the
    window and all its children. */
class MousePopUpMenue : public juce::MouseListener, private juce::Timer
{
public:
    MousePopUpMenue (GlobalData* globalData, const ProductDesign* productDesign);
    ~MousePopUpMenue() override;

    void mouseDown (const juce::MouseEvent& event) override;

private:
    void timerCallback() override;

    GlobalData* globalData;
    const ProductDesign* productDesign;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MousePopUpMenue)
};
