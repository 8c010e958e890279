/*
 * Turns a size setting and a product's design tables into the window's pixel plan, with no window
 * involved. The setting is clamped first. Every rectangle then has each of its four numbers scaled
 * on its own. The address and MAC labels take their x from lines of their own, while font heights
 * and the not-found picture stay in floating point.
 */
#include "EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float largestSize = 5.0f;

/** The address and MAC labels follow their own lines: a x s + b, truncated. */
int labelX (float a, float b, float size) noexcept
{
    // For example, the first address label at s = 0.1 gets 351 x 0.1 + 347 = 382.1, so x is 382.
    return static_cast<int> (a * size + b);
}
}

float usableSizeFactor (float size) noexcept
{
    // A NaN or infinite setting falls back to the default 0.1; finite ones clamp to 0..5, so 7
    // gives 5 and -1 gives 0.
    if (! std::isfinite (size))
        return EditorLayout::defaultSize;
    return std::clamp (size, 0.0f, largestSize);
}

int scaledLength (float v, float size) noexcept
{
    // At the default 0.1, 800 becomes 880 and 145 becomes 159 (159.5 truncated). A negative v such
    // as -5 gives -5, since truncation goes toward zero.
    return static_cast<int> (v * size + v);
}

juce::Rectangle<int> scaledRect (int x, int y, int w, int h, float size) noexcept
{
    // Right and bottom edges are sums of separately truncated numbers, so they can differ by one
    // from scaling x + w in one step.
    return { scaledLength (static_cast<float> (x), size),
             scaledLength (static_cast<float> (y), size),
             scaledLength (static_cast<float> (w), size),
             scaledLength (static_cast<float> (h), size) };
}

juce::Rectangle<int> scaledRect (const DesignRect& r, float size) noexcept
{
    return scaledRect (r.x, r.y, r.w, r.h, size);
}

EditorLayout computeEditorLayout (float requestedSize, const ProductDesignBase& design) noexcept
{
    const auto s = usableSizeFactor (requestedSize);
    const auto S = [s] (int x, int y, int w, int h)
    { return scaledRect (x, y, w, h, s); };

    EditorLayout plan;
    plan.size = s;
    plan.window = { 0, 0, scaledLength (800.0f, s), scaledLength (145.0f, s) };
    plan.loadingKnob = S (350, 10, 100, 100);

    // The count is kept within 0..knobSlots; knob and lamp slots past it keep empty rectangles.
    plan.knobCount = std::clamp (design.knobCount, 0, EditorLayout::knobSlots);
    for (int i = 0; i < plan.knobCount; ++i)
    {
        const auto slot = static_cast<size_t> (i);
        plan.knobs[slot] = scaledRect (design.getKnobRect (i), s);
        plan.lamps[slot] = scaledRect (design.getMarkRect (i), s);
    }

    for (size_t i = 0; i < plan.statusLabels.size(); ++i)
        plan.statusLabels[i] = scaledRect (design.getStatusRect (static_cast<int> (i)), s);
    for (size_t i = 0; i < plan.ipEditors.size(); ++i)
        plan.ipEditors[i] = scaledRect (design.getIpRect (static_cast<int> (i)), s);
    for (size_t i = 0; i < plan.okButtons.size(); ++i)
        plan.okButtons[i] = scaledRect (design.getOkRect (static_cast<int> (i)), s);
    plan.ipEditorFontHeight = 14.0f * (1.0f + s);

    // The needle is 1 + s wide, truncated: 1 pixel for any s below 1, and 6 at s = 5.
    plan.needle = { scaledLength (614.0f, s), scaledLength (21.0f, s), static_cast<int> (1.0f + s), scaledLength (37.0f, s) };
    plan.meterBezel = S (564, -5, 100, 100);

    plan.bypass = S (59, 24, 40, 40);
    plan.hz60 = S (59, 87, 40, 40);
    plan.hz120 = S (93, 87, 40, 40);
    plan.eqComp = S (523, 87, 40, 40);
    plan.deactivate = S (677, 96, 45, 45);

    plan.presetsButton = S (745, 5, 50, 15);
    plan.presetPage = S (0, 0, 800, 219);

    constexpr std::array<std::pair<float, float>, 4> ipLabelLines { { { 351.0f, 347.0f }, { 378.0f, 374.0f }, { 404.0f, 400.0f }, { 432.0f, 428.0f } } };
    for (size_t i = 0; i < ipLabelLines.size(); ++i)
        plan.ipLabels[i] = { labelX (ipLabelLines[i].first, ipLabelLines[i].second, s), scaledLength (27.0f, s), scaledLength (90.0f, s), scaledLength (40.0f, s) };

    constexpr std::array<std::pair<float, float>, 6> macLabelLines {
        { { 343.0f, 341.0f }, { 364.0f, 362.0f }, { 384.0f, 382.0f }, { 404.0f, 402.0f }, { 424.0f, 422.0f }, { 444.0f, 442.0f } }
    };
    for (size_t i = 0; i < macLabelLines.size(); ++i)
        plan.macLabels[i] = { labelX (macLabelLines[i].first, macLabelLines[i].second, s), scaledLength (84.0f, s), scaledLength (40.0f, s), scaledLength (30.0f, s) };
    plan.addressLabelFontHeight = 6.0f * (1.0f + s);

    plan.updateLabel = S (306, 168, 160, 24);
    plan.clippingLed = S (460, 103, 15, 15);
    plan.ignoreZeroPresetToggle = S (424, 144, 24, 24);
    plan.ignoreZeroPresetLabel = S (452, 140, 224, 48);
    plan.firmwareLabel = S (10, 10, 200, 100);
    // With no knobs, the right limit is the label's own right edge. At s = 0.1 the label spans x
    // 11..231 and y 11..121, and the Bypass lamp's top at 26 cuts the room's bottom to 26.
    const auto firstKnobX = plan.knobCount > 0 ? plan.knobs[0].getX() : plan.firmwareLabel.getRight();
    plan.firmwareNoticeRoom = plan.firmwareLabel.withRight (std::min (firstKnobX, plan.firmwareLabel.getRight()))
                                  .withBottom (std::min (plan.bypass.getY(), plan.firmwareLabel.getBottom()));
    plan.stateSilenceNotice = S (119, 4, 440, 11);
    plan.frontPanel = { 0, 0, scaledLength (800.0f, s), scaledLength (145.0f, s) };

    // Unlike scaledLength, this keeps the fraction: at 0.1 the picture lies at 396, 11 with side
    // 88.
    const auto F = [s] (float v)
    { return v * s + v; };
    plan.notFoundPicture = { F (360.0f), F (10.0f), F (80.0f), F (80.0f) };
    return plan;
}
