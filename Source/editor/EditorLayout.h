#pragma once

#include "Globale module/GlobalData/ProductDesignBase.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where the window places each of its children at one size setting. Every length v is placed at
    v x s + v, computed in single precision and truncated toward zero; the layout pass only applies
    this plan, so the arithmetic is tested without a window. */
struct EditorLayout
{
    static constexpr int knobSlots = ProductDesignBase::tableSize;

    /** The size setting a new instance starts with. */
    static constexpr float defaultSize = 0.1f;

    float size = 0.0f;
    juce::Rectangle<int> window;
    juce::Rectangle<int> loadingKnob;
    int knobCount = 0;
    std::array<juce::Rectangle<int>, knobSlots> knobs {};
    std::array<juce::Rectangle<int>, knobSlots> lamps {};
    std::array<juce::Rectangle<int>, 5> statusLabels {};
    std::array<juce::Rectangle<int>, 4> ipEditors {};
    std::array<juce::Rectangle<int>, 2> okButtons {};
    float ipEditorFontHeight = 0.0f;
    juce::Rectangle<int> needle;
    juce::Rectangle<int> meterBezel;
    juce::Rectangle<int> bypass, hz60, hz120, eqComp, deactivate;
    juce::Rectangle<int> presetsButton; // also the "Home" button's place on the preset page
    juce::Rectangle<int> presetPage;
    std::array<juce::Rectangle<int>, 4> ipLabels {};
    std::array<juce::Rectangle<int>, 6> macLabels {};
    float addressLabelFontHeight = 0.0f;
    juce::Rectangle<int> updateLabel;
    juce::Rectangle<int> clippingLed;
    juce::Rectangle<int> ignoreZeroPresetToggle;
    juce::Rectangle<int> ignoreZeroPresetLabel;
    juce::Rectangle<int> firmwareLabel;
    /** Where the firmware notice's one line fits: from the label's corner to the first knob and
        down to the Bypass lamp, so that no screw, lamp or knob lies under its text. */
    juce::Rectangle<int> firmwareNoticeRoom;
    /** The line of the notice that the unit's changes cannot reach the plug-in: along the top of
        the front panel, from the first knob to the meter, above the knobs' dials. */
    juce::Rectangle<int> stateSilenceNotice;
    juce::Rectangle<int> frontPanel;
    juce::Rectangle<float> notFoundPicture;
};

/** The size setting as the window uses it: 0..5, and the default 0.1 for a value that is no number. */
float usableSizeFactor (float size) noexcept;

/** v x s + v in single precision, truncated toward zero. */
int scaledLength (float v, float size) noexcept;

/** A rectangle given at size setting 0, each of its four numbers scaled. */
juce::Rectangle<int> scaledRect (const DesignRect& r, float size) noexcept;
juce::Rectangle<int> scaledRect (int x, int y, int w, int h, float size) noexcept;

/** The whole plan for one size setting (clamped first) and product. */
EditorLayout computeEditorLayout (float size, const ProductDesignBase& design) noexcept;
