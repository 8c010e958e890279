/*
 * Builds one visibility table for each page. Any field an initialiser leaves out stays unchanged,
 * so a page shows or hides only what it names and keeps the rest as the page before left it.
 */
#include "PageVisibility.h"

namespace
{
constexpr auto S = Visibility::shown;
constexpr auto H = Visibility::hidden;
}

PageVisibility loadingVisibility() noexcept
{
    // The meter bezel, needle, overwrite lamps, update label and ignore-zero-preset controls are
    // not named, so they keep the state the page before set.
    return { .presetPage = H,
             .loadingKnob = S,
             .knobsAndSwitches = H,
             .presetsButton = H,
             .homeButton = H,
             .frontPanel = H,
             .frontPanelGrey = H,
             .clippingLed = H,
             .statusLabels = H,
             .okButtons = H,
             .ipEditors = H,
             .addressLabels = H }; // their placeholder texts are nothing to show on the loading picture
}

std::optional<PageVisibility> pageVisibility (GuiPage page) noexcept
{
    // Each case builds a fresh table, so no state carries over between calls.
    switch (page)
    {
        case GuiPage::connecting:
        {
            // Starts from the loading picture, so the two pages differ only in the meter.
            auto v = loadingVisibility();
            v.meterBezel = H;
            v.needle = H;
            return v;
        }

        // The front panel, its grey version, the clipping LED and the overwrite lamps are not
        // named here, so this table leaves them unchanged.
        case GuiPage::main:
            // The front panel follows the Deactivate switch on every paint; the needle shows
            // again after the connecting page, which hides it.
            return PageVisibility { .presetPage = H,
                                    .loadingKnob = H,
                                    .knobsAndSwitches = S,
                                    .presetsButton = S,
                                    .homeButton = H,
                                    .meterBezel = S,
                                    .needle = S,
                                    .statusLabels = H,
                                    .okButtons = H,
                                    .ipEditors = H,
                                    .addressLabels = H,
                                    .updateLabel = H,
                                    .ignoreZeroPresetToggle = H,
                                    .ignoreZeroPresetLabel = H };

        case GuiPage::notFound:
            // Everything but the address editors hides. Status text 2 and the first OK button
            // still show, as the exceptions to statusLabels and okButtons. The needle and the
            // ignore-zero-preset controls keep their previous state.
            return PageVisibility { .presetPage = H,
                                    .loadingKnob = H,
                                    .knobsAndSwitches = H,
                                    .presetsButton = H,
                                    .homeButton = H,
                                    .frontPanel = H,
                                    .frontPanelGrey = H,
                                    .meterBezel = H,
                                    .clippingLed = H,
                                    .overwriteLamps = H,
                                    .statusLabels = H,
                                    .shownStatusLabel = 2,
                                    .okButtons = H,
                                    .firstOkShown = true,
                                    .ipEditors = S,
                                    .addressLabels = H,
                                    .updateLabel = H };

        case GuiPage::presets:
            // Only the preset page and the home button show. The front panel, meter, needle and
            // ignore-zero-preset label are not named, so they keep the state the page before left
            // them in.
            return PageVisibility { .presetPage = S,
                                    .loadingKnob = H,
                                    .knobsAndSwitches = H,
                                    .presetsButton = H,
                                    .homeButton = S,
                                    .clippingLed = H,
                                    .overwriteLamps = H,
                                    .statusLabels = H,
                                    .okButtons = H,
                                    .ipEditors = H,
                                    .addressLabels = H,
                                    .updateLabel = H,
                                    .ignoreZeroPresetToggle = H };

        case GuiPage::firmwareUpdate:
            // The loading knob shows with the update label. The front panel, meter and address
            // labels are not named and stay as they were.
            return PageVisibility { .presetPage = H,
                                    .loadingKnob = S,
                                    .knobsAndSwitches = H,
                                    .presetsButton = H,
                                    .homeButton = H,
                                    .statusLabels = H,
                                    .okButtons = H,
                                    .ipEditors = H,
                                    .updateLabel = S,
                                    .ignoreZeroPresetToggle = H,
                                    .ignoreZeroPresetLabel = H };

        // start, and any value the switch does not name, give nullopt rather than a table of
        // unchanged fields.
        case GuiPage::start: // no page of its own
        default:
            return std::nullopt;
    }
}
