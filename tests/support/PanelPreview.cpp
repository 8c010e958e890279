/*
 * Builds an off-screen front panel from a Settings value. The constructor decodes the panel, bezel
 * and knob film strip, then places one Knob per design knob and five image switches, all at bounds
 * passed through scaled from size-setting-0 coordinates. Values and states are set without
 * notification. paint draws the panel, then the needle, then the bezel; paintOverChildren adds a
 * red square at the mark of each changed knob. render snapshots the whole component at scale 1.
 */
#include "PanelPreview.h"

#include "Source/editor/EditorPictures.h"

#include <BinaryData.h>

namespace
{
// Switch boxes and meter parts at size setting 0, as the editor lays them out.
const juce::Rectangle<int> switchBoxes[] { { 59, 24, 40, 40 }, { 59, 87, 40, 40 }, { 93, 87, 40, 40 }, { 523, 87, 40, 40 }, { 677, 96, 45, 45 } };
// One pixel wide at setting 0. paint widens it to int(1 + sizeFactor), so it is 2 pixels wide at
// sizeFactor 1.
const juce::Rectangle<int> needleBox { 614, 21, 1, 37 };
const juce::Rectangle<int> bezelBox { 564, -5, 100, 100 };

juce::Image embedded (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}
}

PanelPreview::PanelPreview (const Settings& s)
    : settings (s)
{
    frontPanel = EditorPictures::decodeInParts ("frontPanel");
    meterBezel = embedded (BinaryData::meterBezel_png, BinaryData::meterBezel_pngSize);
    const auto strip = EditorPictures::decodeInParts ("knobFilmStrip");
    // The second argument is the strip's height divided by its width with integer division, so a
    // 64×6400 strip gives 100 and any leftover rows are dropped.
    knobLook.SetImage (strip, strip.getHeight() / strip.getWidth());

    setSize (scaled (800.0f), scaled (145.0f));

    for (int i = 0; i < design.knobCount; ++i)
    {
        auto knob = std::make_unique<Knob> (i);
        // With a 0.01 interval, setValue snaps each entry of knobValues to the nearest hundredth
        // within 0..1.
        knob->setRange (0.0, 1.0, 0.01);
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob->setValue (settings.knobValues[static_cast<size_t> (i)], juce::dontSendNotification);
        knob->setLookAndFeel (&knobLook);
        knob->setBounds (knobBounds (i));
        addAndMakeVisible (*knob);
        knobs.push_back (std::move (knob));
    }

    const auto lampUnlit = embedded (BinaryData::lampUnlit_png, BinaryData::lampUnlit_pngSize);
    const auto lampLit = embedded (BinaryData::lampLit_png, BinaryData::lampLit_pngSize);
    const auto leverDown = embedded (BinaryData::leverDown_png, BinaryData::leverDown_pngSize);
    const auto leverUp = embedded (BinaryData::leverUp_png, BinaryData::leverUp_pngSize);
    // Index i selects both settings.switchStates[i] and switchBoxes[i], so this order must match
    // the order of the boxes.
    const int ids[] { MyImageButton::bypassId, MyImageButton::hz60Id, MyImageButton::hz120Id, MyImageButton::eqCompId, MyImageButton::deactivateId };

    for (size_t i = 0; i < std::size (ids); ++i)
    {
        // Only the deactivate switch uses the lever pictures; the other four use the lamp
        // pictures.
        const bool lever = ids[i] == MyImageButton::deactivateId;
        auto button = std::make_unique<MyImageButton> (lever ? leverDown : lampUnlit, lever ? leverUp : lampLit, &globalData, ids[i]);
        button->SetState (settings.switchStates[i]);
        button->setBounds (switchBounds (static_cast<int> (i)));
        addAndMakeVisible (*button);
        switches.push_back (std::move (button));
    }
}

PanelPreview::~PanelPreview()
{
    // Detaches each knob from knobLook before the members are torn down, so no knob keeps a
    // pointer to a destroyed look-and-feel.
    for (auto& knob : knobs)
        knob->setLookAndFeel (nullptr);
}

juce::Rectangle<int> PanelPreview::knobBounds (int knob) const
{
    const auto r = design.getKnobRect (knob);
    return scaled (juce::Rectangle<int> (r.x, r.y, r.w, r.h));
}

juce::Rectangle<int> PanelPreview::switchBounds (int switchIndex) const
{
    // The index is not checked; switchIndex must lie in 0..4.
    return scaled (switchBoxes[switchIndex]);
}

juce::Image PanelPreview::render()
{
    return createComponentSnapshot (getLocalBounds(), true, 1.0f);
}

void PanelPreview::paint (juce::Graphics& g)
{
    g.drawImage (frontPanel, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    // The needle lies behind the bezel and turns about the middle of its lower edge.
    const juce::Rectangle<float> needle (float (scaled (float (needleBox.getX()))), float (scaled (float (needleBox.getY()))), float (static_cast<int> (1.0f + settings.sizeFactor)), float (scaled (float (needleBox.getHeight()))));
    // The rotation in radians is needleValue divided by pi, so a needleValue of pi turns the
    // needle by 1 radian.
    const auto angle = static_cast<float> (settings.needleValue / juce::MathConstants<double>::pi);
    g.setColour (juce::Colours::white);
    // Rotating about the middle of the needle's lower edge keeps its base fixed while the tip
    // swings.
    g.fillPath ([&]
                { juce::Path p; p.addRectangle (needle); return p; }(),
                juce::AffineTransform::rotation (angle, needle.getX() + needle.getWidth() * 0.5f, needle.getBottom()));

    // Drawn after the needle, so the bezel covers the needle's base.
    g.drawImage (meterBezel, scaled (bezelBox).toFloat(), juce::RectanglePlacement::stretchToFit);
}

void PanelPreview::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colours::red);
    for (auto knob : settings.changedKnobs)
    {
        const auto lamp = design.getMarkRect (knob);
        // The side grows with sizeFactor: 8 pixels at 0 and 12 at 0.5.
        const auto side = static_cast<int> (8.0f * (1.0f + settings.sizeFactor));
        g.fillRect (scaled (float (lamp.x)), scaled (float (lamp.y)), side, side);
    }
}
