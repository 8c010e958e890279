/*
 * Makes and drives the front panel's own parts, while the knobs and switches are taken as pointers
 * owned elsewhere. Pictures decoded elsewhere come in through loadingStripArrived, picturesArrived
 * and knobStripArrived, which give the knobs looks built from the film strips. The timer methods
 * read GlobalData on each call to turn the needle, follow automation, show the lamps and change
 * the knob step. knobStripArrived does nothing until picturesArrived has made the knob look. The
 * destructor calls releaseLooks, so the knobs do not keep pointers to looks freed with this
 * object.
 */
#include "FrontPanelView.h"

#include "ComponentSetup.h"
#include "PreferenceLimits.h"

#include <cmath>

namespace
{
constexpr int loadingKnobId = 50;
// Added per animation step, so one turn from 0 to 1 takes 250 steps.
constexpr float loadingStep = 0.004f;

using ComponentSetup::setVisibility;
}

FrontPanelView::FrontPanelView (GlobalData& globalDataToUse, std::vector<Knob*> knobsToShow, Switches switchesToShow)
    : globalData (globalDataToUse)
    , knobs (std::move (knobsToShow))
    , switches (switchesToShow)
{
    needle = std::make_unique<Nadel>();
    meterBezel = std::make_unique<MyRahmen>();
    frontPanel = std::make_unique<Rahmen> (&globalData);
    frontPanelGrey = std::make_unique<Rahmen> (&globalData);

    // The loading strip's look exists at once; its picture follows from the workers.
    loadingKnobLook = std::make_unique<LookAndFeelSlider> (0);

    // The loading knob only shows progress: its range is 0 to 1 with no step, it has no text box
    // and it takes no clicks.
    loadingKnob = std::make_unique<Knob> (loadingKnobId);
    loadingKnob->setRange (0.0, 1.0, 0.0);
    loadingKnob->setValue (0.0, juce::sendNotificationAsync);
    loadingKnob->setSliderStyle (juce::Slider::Rotary);
    loadingKnob->setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    loadingKnob->setLookAndFeel (loadingKnobLook.get());
    loadingKnob->setInterceptsMouseClicks (false, false);

    // Lamps are made only for slots that have a knob; slots past the knob count stay empty.
    for (size_t i = 0; i < knobs.size() && i < overwriteLamps.size(); ++i)
        overwriteLamps[i] = std::make_unique<ManuelOverWriteBtn> (static_cast<int> (i));

    clippingLed = std::make_unique<ClippingLed>();
}

FrontPanelView::~FrontPanelView()
{
    releaseLooks();
}

std::vector<MyImageButton*> FrontPanelView::allSwitches() const
{
    return { switches.bypass, switches.hz60, switches.hz120, switches.eqComp, switches.deactivate };
}

std::vector<MyImageButton*> FrontPanelView::unitSwitches() const
{
    return { switches.bypass, switches.hz60, switches.hz120, switches.eqComp };
}

void FrontPanelView::loadingStripArrived (const juce::Image& loading)
{
    loadingStrip = loading;
    // Frames are square and stacked, so a 64×6400 strip has 100 frames; a strip of width 0 gives
    // 0.
    const auto frames = loading.getWidth() > 0 ? loading.getHeight() / loading.getWidth() : 0;
    loadingKnobLook->SetImage (loading, frames);
    loadingKnob->repaint();
}

void FrontPanelView::picturesArrived (const juce::Image& front, const juce::Image& frontGrey, const juce::Image& strip)
{
    // The images are kept in members next to the looks and panels that draw them.
    frontImage = front;
    frontImageGrey = frontGrey;
    frontPanel->SetImage (frontImage);
    frontPanelGrey->SetImage (frontImageGrey);

    knobStrip = strip;
    const auto frames = knobStrip.getWidth() > 0 ? knobStrip.getHeight() / knobStrip.getWidth() : 0;
    knobLook = std::make_unique<LookAndFeelSlider> (frames);
    knobLook->SetImage (knobStrip, frames);
    for (auto* knob : knobs)
        knob->setLookAndFeel (knobLook.get());
}

// Reuses the existing look and only changes its strip and frame count.
void FrontPanelView::knobStripArrived (const juce::Image& strip)
{
    if (knobLook == nullptr)
        return;

    knobStrip = strip;
    const auto frames = knobStrip.getWidth() > 0 ? knobStrip.getHeight() / knobStrip.getWidth() : 0;
    knobLook->SetImage (knobStrip, frames);
    for (auto* knob : knobs)
        knob->repaint();
}

void FrontPanelView::turnNeedle()
{
    const auto bounds = needle->getBounds();
    // The angle is needleValue divided by π, in radians: a needleValue of 1.0 turns the needle
    // about 0.318 rad around the middle of its bottom edge.
    const auto angle = static_cast<float> (static_cast<double> (globalData.needleValue) / juce::MathConstants<double>::pi);
    const auto pivotX = static_cast<float> (bounds.getX()) + static_cast<float> (bounds.getWidth()) * 0.5f;
    const auto pivotY = static_cast<float> (bounds.getBottom());

    // A NaN or infinite angle leaves the last transform in place.
    if (std::isfinite (angle))
        needle->setTransform (juce::AffineTransform::rotation (angle, pivotX, pivotY));
}

void FrontPanelView::setControlsEnabled (bool enabled)
{
    for (auto* knob : knobs)
        knob->setEnabled (enabled);
    // Deactivate is not among these switches, so it keeps its state.
    for (auto* button : unitSwitches())
        button->setEnabled (enabled);
}

// Sets the knob to the current value, then advances it. A value at 1 or above, or below 0,
// restarts at 0. For example, 0.998 is shown, the value becomes 1.002, and the next step shows 0.
void FrontPanelView::animationStep()
{
    auto v = loadingValue;
    if (v >= 1.0f || v < 0.0f)
    {
        v = 0.0f;
        loadingValue = 0.0f;
    }
    loadingKnob->setValue (v, juce::sendNotificationAsync);
    loadingValue = static_cast<float> (static_cast<double> (v) + static_cast<double> (loadingStep));
}

void FrontPanelView::applyKnobResolution()
{
    // Returns unless knobResolutionChanged.take() reports a change; only then are the knobs given
    // the new step.
    if (! globalData.knobResolutionChanged.take())
        return;

    const auto interval = knobIntervalFor (globalData.knobResolution);
    for (auto* knob : knobs)
        knob->setRange (0.0, 1.0, interval);
}

void FrontPanelView::followHostAutomation()
{
    for (size_t j = 0; j < knobs.size() && j < overwriteLamps.size(); ++j)
    {
        // A host value that arrives during a drag is dropped: the knob keeps the user's value.
        if (globalData.parameterChanged[j].take() && ! knobs[j]->isDragging())
            knobs[j]->setValueQuietly (juce::jlimit (0.0f, 1.0f, static_cast<float> (globalData.parameterValues[j])));

        // The lamps follow knobIndicators on every call, whether or not a value changed.
        overwriteLamps[j]->setVisible (globalData.knobIndicators[j]);
    }
}

void FrontPanelView::showClipLamp()
{
    // A NaN counts as not 0.
    clippingLed->setVisible (globalData.parameterValues[GlobalData::clipLampSlot] != 0.0f);
}

void FrontPanelView::applyVisibility (const PageVisibility& plan)
{
    setVisibility (loadingKnob.get(), plan.loadingKnob);
    // Knobs and switches are left as they are when the plan marks them unchanged.
    if (plan.knobsAndSwitches != Visibility::unchanged)
        setKnobsAndSwitchesVisible (plan.knobsAndSwitches == Visibility::shown);
    setVisibility (frontPanel.get(), plan.frontPanel);
    setVisibility (frontPanelGrey.get(), plan.frontPanelGrey);
    setVisibility (meterBezel.get(), plan.meterBezel);
    setVisibility (needle.get(), plan.needle);
    setVisibility (clippingLed.get(), plan.clippingLed);
    for (auto& lamp : overwriteLamps)
        setVisibility (lamp.get(), plan.overwriteLamps);
}

void FrontPanelView::chooseFrontPanel()
{
    // The chosen panel always lies behind every other child.
    const bool grey = globalData.deactivated;
    auto& shown = grey ? *frontPanelGrey : *frontPanel;
    auto& hidden = grey ? *frontPanel : *frontPanelGrey;
    // The other panel is hidden before the chosen one is shown.
    hidden.setVisible (false);
    shown.setVisible (true);
    shown.toBack();
}

void FrontPanelView::setKnobsAndSwitchesVisible (bool visible)
{
    for (auto* knob : knobs)
        knob->setVisible (visible);
    for (auto* button : allSwitches())
        button->setVisible (visible);
}

void FrontPanelView::foldNeedle()
{
    // Zero size at the origin, with a quarter turn back around the origin, until layout sizes the
    // needle again.
    needle->setBounds (needle->getX(), needle->getY(), 0, 0);
    needle->setCentrePosition (0, 0);
    needle->setTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi));
}

void FrontPanelView::releaseLooks()
{
    // Sets the framework's default look on the loading knob and on each knob.
    loadingKnob->setLookAndFeel (nullptr);
    for (auto* knob : knobs)
        knob->setLookAndFeel (nullptr);
}
