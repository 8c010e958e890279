#pragma once

#include "Globale module/GlobalData/ProductDesign.h"
#include "Source/editor/widgets/Knob.h"
#include "Source/editor/widgets/LookAndFeelSlider.h"
#include "Source/editor/widgets/MyImageButton.h"

#include <array>
#include <memory>
#include <vector>

/** The main page as the window shows it: the front panel stretched over the window, the nine knobs
    drawn from the film strip, the five switches, the meter needle behind the bezel and a few change
    lamps, placed as the editor places them at the given size setting. Used to look at the artwork
    and to test it by sampling. */
class PanelPreview : public juce::Component
{
public:
    struct Settings
    {
        float sizeFactor = 0.0f;
        std::array<double, 9> knobValues {};
        std::array<int, 5> switchStates {}; // Bypass, Hz60, Hz120, EqComp, Deactivate
        float needleValue = 0.0f;
        std::vector<int> changedKnobs; // knobs whose change lamp is lit
    };

    explicit PanelPreview (const Settings&);
    ~PanelPreview() override;

    /** Renders the preview at its window size. */
    juce::Image render();

    /** v scaled to the size setting, truncated as the editor does. */
    int scaled (float v) const noexcept { return static_cast<int> (v * settings.sizeFactor + v); }
    juce::Rectangle<int> scaled (juce::Rectangle<int> r) const noexcept { return { scaled (float (r.getX())), scaled (float (r.getY())), scaled (float (r.getWidth())), scaled (float (r.getHeight())) }; }

    /** Where knob i lies in the window. */
    juce::Rectangle<int> knobBounds (int knob) const;

    /** Where switch i (in the order of Settings::switchStates) lies in the window. */
    juce::Rectangle<int> switchBounds (int switchIndex) const;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

private:
    Settings settings;
    ProductDesign design;
    GlobalData globalData { &design };
    LookAndFeelSlider knobLook { 0 };
    std::vector<std::unique_ptr<Knob>> knobs;
    std::vector<std::unique_ptr<MyImageButton>> switches;
    juce::Image frontPanel, meterBezel;
};
