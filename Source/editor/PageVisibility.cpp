#include "PageVisibility.h"

namespace
{
constexpr auto S = Visibility::shown;
constexpr auto H = Visibility::hidden;
}

PageVisibility loadingVisibility() noexcept
{
    PageVisibility v;
    v.presetPage = H;
    v.loadingKnob = S;
    v.knobsAndSwitches = H;
    v.presetsButton = H;
    v.homeButton = H;
    v.frontPanel = H;
    v.frontPanelGrey = H;
    v.clippingLed = H;
    v.statusLabels = H;
    v.okButtons = H;
    v.ipEditors = H;
    v.addressLabels = H; // their placeholder texts are nothing to show on the loading picture
    return v;
}

std::optional<PageVisibility> pageVisibility (GuiPage page) noexcept
{
    PageVisibility v;

    switch (page)
    {
        case GuiPage::connecting:
            v = loadingVisibility();
            v.meterBezel = H;
            v.needle = H;
            return v;

        case GuiPage::main:
            v.presetPage = H;
            v.loadingKnob = H;
            v.knobsAndSwitches = S;
            v.presetsButton = S;
            v.homeButton = H;
            v.meterBezel = S;
            v.needle = S; // also after the connecting page, which hides it
            v.statusLabels = H;
            v.okButtons = H;
            v.ipEditors = H;
            v.addressLabels = H;
            v.updateLabel = H;
            v.ignoreZeroPresetToggle = H;
            v.ignoreZeroPresetLabel = H;
            return v; // the front panel follows the Deactivate switch on every paint

        case GuiPage::notFound:
            v.presetPage = H;
            v.loadingKnob = H;
            v.knobsAndSwitches = H;
            v.presetsButton = H;
            v.homeButton = H;
            v.frontPanel = H;
            v.frontPanelGrey = H;
            v.meterBezel = H;
            v.clippingLed = H;
            v.overwriteLamps = H;
            v.statusLabels = H;
            v.shownStatusLabel = 2;
            v.okButtons = H;
            v.firstOkShown = true;
            v.ipEditors = S;
            v.addressLabels = H;
            v.updateLabel = H;
            return v;

        case GuiPage::presets:
            v.presetPage = S;
            v.loadingKnob = H;
            v.knobsAndSwitches = H;
            v.presetsButton = H;
            v.homeButton = S;
            v.clippingLed = H;
            v.overwriteLamps = H;
            v.statusLabels = H;
            v.okButtons = H;
            v.ipEditors = H;
            v.addressLabels = H;
            v.updateLabel = H;
            v.ignoreZeroPresetToggle = H;
            return v;

        case GuiPage::firmwareUpdate:
            v.presetPage = H;
            v.loadingKnob = S;
            v.knobsAndSwitches = H;
            v.presetsButton = H;
            v.homeButton = H;
            v.statusLabels = H;
            v.okButtons = H;
            v.ipEditors = H;
            v.updateLabel = S;
            v.ignoreZeroPresetToggle = H;
            v.ignoreZeroPresetLabel = H;
            return v;

        case GuiPage::start: // no page of its own
        default:
            return std::nullopt;
    }
}
