#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GlobalData;
class ProductDesign;

/** The editor's preset page (page 30): lists the preset folder tree and hands loads and saves to
    the processor through GlobalData. */
class PresetMain : public juce::Component
{
public:
    PresetMain (const ProductDesign* productDesign, GlobalData* globalData);
    ~PresetMain() override;

    /** The window's size setting; every length of the page is scaled by 1 + size. */
    void SetSizeFactor (float size);

private:
    const ProductDesign* productDesign;
    GlobalData* globalData;
    float sizeFactor = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMain)
};
