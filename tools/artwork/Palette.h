#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours the whole product shares, so panel, knobs and bezel read as one piece of hardware. */
namespace palette
{
inline const juce::Colour panelTop { 0xff2c3137 };
inline const juce::Colour panelBottom { 0xff1c1f23 };
inline const juce::Colour legend { 0xffe3e7eb }; // printed captions
inline const juce::Colour legendDim { 0xff9aa3ac }; // secondary captions and minor ticks
inline const juce::Colour accent { 0xffffa62b }; // amber: lamps and the product's accent line
inline const juce::Colour meterFace { 0xff16181b };
inline const juce::Colour meterScale { 0xffece4cf };
inline const juce::Colour meterRed { 0xffe0452f };
inline const juce::Colour brand { 0xff07305c }; // the blue band of the about box and preset page
inline const juce::Colour anodisedBlack { 0xff101214 };
}
