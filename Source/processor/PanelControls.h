#pragma once

#include "Source/editor/widgets/Knob.h"
#include "Source/editor/widgets/MyImageButton.h"
#include "Source/unit/KnobMap.h"

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/** The front panel as the processor owns it: the nine knob components and the five switches,
    which outlive every window. They belong to the message thread; a host call from another thread
    leaves its changes here, and the message thread's next pass applies them. The panel also
    remembers which of the unit's values each knob stands for. */
class PanelControls
{
public:
    PanelControls (GlobalData& globalData, const ProductDesign& productDesign);
    ~PanelControls();

    /** Creates the knob components once; later calls do nothing. On the message thread, or with
        it held off. */
    void createKnobComponents();
    bool areKnobsCreated() const noexcept { return knobsCreated; }

    /** The knob components; empty until they are created. */
    const std::vector<std::unique_ptr<Knob>>& getKnobs() const noexcept { return knobs; }

    /** Knob i once the knobs exist; null before and outside 0..8. */
    Knob* existingKnob (int index) const noexcept;

    std::vector<float> knobValues() const;

    /** The value a host gave knob i before the knobs existed. */
    float knobStartValue (int index) const noexcept { return knobStartValues[static_cast<size_t> (index)]; }

    /** Takes every knob's slider value into the copy the host reads from its own threads. */
    void refreshValuesForHost();

    // Changes from the host or a preset, from any thread ------------------------------------
    void moveKnob (int index, float value);
    void showSwitch (MyImageButton& button, int state);
    void applyPanelChanges();

    // The unit value a knob's position stands for while the knob stays there: the unit's own
    // value when the unit set the knob, the step nearest the host's value when the host did. The
    // knob's grid cannot hold every step of the unit, so its position alone would lose one. -----
    void showUnitValue (int index, float unitValue);
    void forgetUnitValue (int index) noexcept;
    /** The unit value knob i stands for while it is still at knobValue. */
    std::optional<float> shownUnitValue (int index, float knobValue) const noexcept;

    // Switches -----------------------------------------------------------------------------
    MyImageButton& getBypassButton() const noexcept { return *bypassButton; }
    MyImageButton& getHz60Button() const noexcept { return *hz60Button; }
    MyImageButton& getHz120Button() const noexcept { return *hz120Button; }
    MyImageButton& getEqCompButton() const noexcept { return *eqCompButton; }
    MyImageButton& getDeactivateButton() const noexcept { return *deactivateButton; }

    /** The button of a switch by its index among the host's values; null for any other index. */
    MyImageButton* switchButton (int index) const;

    /** A switch's value and changed flag in GlobalData, by its index among the host's values. */
    struct SwitchState
    {
        int index;
        std::atomic<int>& value;
        RequestFlag& changed;
    };
    std::array<SwitchState, 4> switchStates() const;
    SwitchState switchStateOf (int index) const;

private:
    struct PanelChanges
    {
        std::array<std::optional<float>, KnobMap::knobCount> knobs {};
        std::map<MyImageButton*, int> switches;
    };

    struct ShownUnitValue
    {
        float knobValue;
        float unitValue;
    };

    GlobalData& globalData;
    const ProductDesign& productDesign;

    // Released in reverse: the knobs first, then Deactivate, EqComp, Hz60, Hz120 and Bypass.
    std::unique_ptr<MyImageButton> bypassButton;
    std::unique_ptr<MyImageButton> hz120Button;
    std::unique_ptr<MyImageButton> hz60Button;
    std::unique_ptr<MyImageButton> eqCompButton;
    std::unique_ptr<MyImageButton> deactivateButton;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::atomic<bool> knobsCreated { false };

    std::mutex panelMutex;
    PanelChanges panelChanges;
    std::array<std::atomic<float>, KnobMap::knobCount> knobStartValues {}; // host values before the knobs exist
    std::atomic<bool> panelChangesPending { false };

    std::array<std::optional<ShownUnitValue>, KnobMap::slotCount> shownUnitValues {}; // message thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelControls)
};
