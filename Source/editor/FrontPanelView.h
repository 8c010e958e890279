#pragma once

#include "EditorLayout.h"
#include "PageVisibility.h"

#include "Source/editor/widgets/ClippingLed.h"
#include "Source/editor/widgets/Knob.h"
#include "Source/editor/widgets/LookAndFeelSlider.h"
#include "Source/editor/widgets/ManuelOverWriteBtn.h"
#include "Source/editor/widgets/MyImageButton.h"
#include "Source/editor/widgets/MyRahmen.h"
#include "Source/editor/widgets/Nadel.h"
#include "Source/editor/widgets/Rahmen.h"

#include "Globale module/GlobalData/GlobalData.h"

#include <array>
#include <memory>
#include <vector>

/** The unit's front panel in the window: the panel picture (plain, or grey while Deactivate is
    on), the processor's knobs and switches, the meter needle and its bezel, the change lamps, the
    clip lamp and the loading knob, with the looks that draw the knobs from their film strips. It
    makes these parts; the window adds them in its own order and places them. */
class FrontPanelView
{
public:
    struct Switches
    {
        MyImageButton* bypass = nullptr;
        MyImageButton* hz60 = nullptr;
        MyImageButton* hz120 = nullptr;
        MyImageButton* eqComp = nullptr;
        MyImageButton* deactivate = nullptr;
    };

    FrontPanelView (GlobalData& globalData, std::vector<Knob*> knobs, Switches switches);
    ~FrontPanelView();

    const std::vector<Knob*>& getKnobs() const noexcept { return knobs; }
    const Switches& getSwitches() const noexcept { return switches; }
    std::vector<MyImageButton*> allSwitches() const;
    std::vector<MyImageButton*> unitSwitches() const; // all but Deactivate

    Nadel& getNeedle() noexcept { return *needle; }
    MyRahmen& getMeterBezel() noexcept { return *meterBezel; }
    Rahmen& getFrontPanel() noexcept { return *frontPanel; }
    Rahmen& getFrontPanelGrey() noexcept { return *frontPanelGrey; }
    ManuelOverWriteBtn& getOverwriteLamp (int knob) noexcept { return *overwriteLamps[static_cast<size_t> (knob)]; }
    ClippingLed& getClippingLed() noexcept { return *clippingLed; }
    Knob& getLoadingKnob() noexcept { return *loadingKnob; }
    float getLoadingValue() const noexcept { return loadingValue; }
    const juce::Image& getKnobStrip() const noexcept { return knobStrip; }

    // Pictures, decoded on the workers ----------------------------------------------------
    void loadingStripArrived (const juce::Image& loading);
    void picturesArrived (const juce::Image& front, const juce::Image& frontGrey, const juce::Image& strip);
    /** The knob strip at another frame size, once the pictures are in. */
    void knobStripArrived (const juce::Image& strip);
    bool hasLoadingStrip() const noexcept { return loadingStrip.isValid(); }

    // What the timer does on the panel -----------------------------------------------------
    void turnNeedle();
    void setControlsEnabled (bool enabled);
    /** One step of the loading animation. */
    void animationStep();
    void applyKnobResolution();
    /** Moves the knobs the host automated (not one the user drags) and shows the change lamps. */
    void followHostAutomation();
    void showClipLamp();

    // Pages and layout ----------------------------------------------------------------------
    void applyVisibility (const PageVisibility& plan);
    /** The plain or grey panel by the Deactivate switch, behind every other child. */
    void chooseFrontPanel();
    void setKnobsAndSwitchesVisible (bool visible);
    /** The needle folds away until the next layout pass gives it its size again. */
    void foldNeedle();
    /** Gives the knobs the framework's look again: they outlive the looks freed here. */
    void releaseLooks();

private:
    GlobalData& globalData;
    const std::vector<Knob*> knobs;
    const Switches switches;

    // Looks first: they must outlive every component that uses them.
    std::unique_ptr<LookAndFeelSlider> knobLook; // none until the knob strip arrives
    std::unique_ptr<LookAndFeelSlider> loadingKnobLook;

    std::unique_ptr<Nadel> needle;
    std::unique_ptr<MyRahmen> meterBezel;
    std::unique_ptr<Rahmen> frontPanel;
    std::unique_ptr<Rahmen> frontPanelGrey;
    std::unique_ptr<Knob> loadingKnob;
    std::array<std::unique_ptr<ManuelOverWriteBtn>, EditorLayout::knobSlots> overwriteLamps;
    std::unique_ptr<ClippingLed> clippingLed;

    juce::Image frontImage, loadingStrip, knobStrip, frontImageGrey;
    float loadingValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (FrontPanelView)
};
