/*
 * Owns the panel's switch buttons and knob components and routes every value change to them. A
 * change made on the message thread goes straight to the component. A change from any other thread
 * waits in panelChanges under panelMutex, with panelChangesPending raised, until applyPanelChanges
 * runs on the message thread. Before createKnobComponents runs, knob values land in
 * knobStartValues and are copied into the knobs as they are made. shownUnitValues pairs each knob
 * position with the unit value it stands for.
 */
#include "PanelControls.h"

#include "MessageThreadHold.h"

#include <BinaryData.h>

PanelControls::PanelControls (GlobalData& globalDataToUse, const ProductDesign& productDesignToUse)
    : globalData (globalDataToUse)
    , productDesign (productDesignToUse)
{
    // The switch pictures are decoded when first drawn, once for every instance of the process.
    const MyImageButton::EmbeddedPicture lampUnlit { BinaryData::lampUnlit_png, BinaryData::lampUnlit_pngSize };
    const MyImageButton::EmbeddedPicture lampLit { BinaryData::lampLit_png, BinaryData::lampLit_pngSize };
    const MyImageButton::EmbeddedPicture leverDown { BinaryData::leverDown_png, BinaryData::leverDown_pngSize };
    const MyImageButton::EmbeddedPicture leverUp { BinaryData::leverUp_png, BinaryData::leverUp_pngSize };
    // The four lamp switches share the lamp pictures; Deactivate alone uses the lever pictures.
    bypassButton = std::make_unique<MyImageButton> (lampUnlit, lampLit, &globalData, MyImageButton::bypassId);
    hz60Button = std::make_unique<MyImageButton> (lampUnlit, lampLit, &globalData, MyImageButton::hz60Id);
    hz120Button = std::make_unique<MyImageButton> (lampUnlit, lampLit, &globalData, MyImageButton::hz120Id);
    eqCompButton = std::make_unique<MyImageButton> (lampUnlit, lampLit, &globalData, MyImageButton::eqCompId);
    deactivateButton = std::make_unique<MyImageButton> (leverDown, leverUp, &globalData, MyImageButton::deactivateId);
}

PanelControls::~PanelControls() = default;

void PanelControls::createKnobComponents()
{
    // Components belong to the message thread (or a caller that holds it off).
    if (knobsCreated)
        return;

    // The knobs are built outside the lock, so a host thread storing a start value is held only
    // for the copy below.
    std::vector<std::unique_ptr<Knob>> made;
    for (int i = 0; i < productDesign.knobCount; ++i)
    {
        auto knob = std::make_unique<Knob> (i);
        knob->setRange (0.0, 1.0, 0.01);
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        made.push_back (std::move (knob));
    }

    // A host thread may be restoring a state meanwhile: its values go to the new knobs, or after
    // them through the panel changes.
    const std::scoped_lock lock (panelMutex);
    // Under panelMutex, a concurrent moveKnob has either stored its value before this copy or will
    // find knobsCreated set and go to the knob itself.
    for (size_t i = 0; i < made.size() && i < knobStartValues.size(); ++i)
        made[i]->setValueQuietly (knobStartValues[i]);

    knobs = std::move (made);
    // This is set after knobs is filled, so a reader that checks knobsCreated without the lock
    // finds the vector complete.
    knobsCreated = true;
}

Knob* PanelControls::existingKnob (int index) const noexcept
{
    if (! knobsCreated || index < 0 || index >= static_cast<int> (knobs.size()))
        return nullptr;
    return knobs[static_cast<size_t> (index)].get();
}

std::vector<float> PanelControls::knobValues() const
{
    std::vector<float> values;
    for (const auto& knob : knobs)
        values.push_back (static_cast<float> (knob->getValue()));
    return values;
}

void PanelControls::refreshValuesForHost()
{
    for (auto& knob : knobs)
        knob->refreshValueForHost();
}

void PanelControls::moveKnob (int index, float value)
{
    if (! knobsCreated)
    {
        const std::scoped_lock lock (panelMutex);
        // Checked again under the lock because createKnobComponents may have finished since the
        // first check, and the value would then be left unread in knobStartValues.
        if (! knobsCreated)
        {
            // The knob takes it when it is made; the host reads it back meanwhile.
            knobStartValues[static_cast<size_t> (index)] = value;
            return;
        }
    }

    auto& knob = *knobs[static_cast<size_t> (index)];
    if (isOnMessageThread())
    {
        knob.setValue (value, juce::sendNotificationAsync);
        forgetUnitValue (index); // goes as the unit's nearest step
        return;
    }

    // The slider belongs to the message thread: the host reads the value at once, the slider
    // takes it on the message thread's next pass.
    knob.setValueForHost (value);

    const std::scoped_lock lock (panelMutex);
    // A later move of the same knob overwrites this one, so only the latest value reaches the
    // slider.
    panelChanges.knobs[static_cast<size_t> (index)] = value;
    panelChangesPending = true;
}

void PanelControls::showSwitch (MyImageButton& button, int state)
{
    if (isOnMessageThread())
    {
        button.SetState (state);
        return;
    }

    const std::scoped_lock lock (panelMutex);
    // Keyed by button, so a second state for the same switch replaces the first.
    panelChanges.switches[&button] = state;
    panelChangesPending = true;
}

void PanelControls::applyPanelChanges()
{
    // The flag is cleared before the changes are taken, so a change queued after this point raises
    // it again and is applied on the next pass rather than lost.
    if (! panelChangesPending.exchange (false))
        return;

    PanelChanges changes;
    {
        const std::scoped_lock lock (panelMutex);
        // The changes are swapped out under the lock, so the sliders and buttons are updated
        // without holding panelMutex.
        changes = std::exchange (panelChanges, {});
    }

    for (size_t i = 0; i < changes.knobs.size() && i < knobs.size(); ++i)
    {
        if (changes.knobs[i].has_value())
        {
            knobs[i]->setValue (*changes.knobs[i], juce::sendNotificationAsync);
            forgetUnitValue (static_cast<int> (i));
        }
    }

    for (const auto& [button, state] : changes.switches)
        button->SetState (state);
}

void PanelControls::showUnitValue (int index, float unitValue)
{
    const auto slot = static_cast<size_t> (index);
    shownUnitValues[slot] = ShownUnitValue { static_cast<float> (knobs[slot]->getValue()), unitValue };
}

void PanelControls::forgetUnitValue (int index) noexcept
{
    shownUnitValues[static_cast<size_t> (index)].reset();
}

std::optional<float> PanelControls::shownUnitValue (int index, float knobValue) const noexcept
{
    // For example, after showUnitValue with the knob at 0.37 and a unit value of 0.373, a query at
    // 0.37 returns 0.373 and a query at 0.38 returns nothing.
    if (const auto& shown = shownUnitValues[static_cast<size_t> (index)]; shown.has_value() && shown->knobValue == knobValue)
        return shown->unitValue;
    return std::nullopt;
}

MyImageButton* PanelControls::switchButton (int index) const
{
    // Deactivate has no index among the host's values, so it is never returned here.
    switch (index)
    {
        case KnobMap::bypassIndex:
            return bypassButton.get();
        case KnobMap::hz60Index:
            return hz60Button.get();
        case KnobMap::hz120Index:
            return hz120Button.get();
        case KnobMap::eqCompIndex:
            return eqCompButton.get();
        default:
            return nullptr;
    }
}

std::array<PanelControls::SwitchState, 4> PanelControls::switchStates() const
{
    // Each entry holds references into GlobalData and stays valid only as long as that object
    // does.
    return { { { KnobMap::bypassIndex, globalData.bypass, globalData.bypassChanged },
               { KnobMap::hz60Index, globalData.hz60, globalData.hz60Changed },
               { KnobMap::hz120Index, globalData.hz120, globalData.hz120Changed },
               { KnobMap::eqCompIndex, globalData.eqComp, globalData.eqCompChanged } } };
}

PanelControls::SwitchState PanelControls::switchStateOf (int index) const
{
    const auto states = switchStates();
    for (const auto& state : states)
        if (state.index == index)
            return state;

    jassertfalse; // the four switches only
    // Without assertions, an unknown index gets the last entry, EqComp.
    return states.back();
}
