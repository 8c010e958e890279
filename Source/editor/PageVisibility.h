#pragma once

#include "Globale module/GlobalData/GlobalData.h"

#include <optional>

enum class Visibility
{
    unchanged,
    shown,
    hidden
};

/** What one page of the window shows and hides: the one table of the pages, which the window
    applies on a page change. The front panel of the main page, the z-order moves and the drawing
    are the window's own; everything else is this table. */
struct PageVisibility
{
    Visibility presetPage = Visibility::unchanged;
    Visibility loadingKnob = Visibility::unchanged;
    Visibility knobsAndSwitches = Visibility::unchanged;
    Visibility presetsButton = Visibility::unchanged;
    Visibility homeButton = Visibility::unchanged;
    Visibility frontPanel = Visibility::unchanged;
    Visibility frontPanelGrey = Visibility::unchanged;
    Visibility meterBezel = Visibility::unchanged;
    Visibility needle = Visibility::unchanged;
    Visibility clippingLed = Visibility::unchanged;
    Visibility overwriteLamps = Visibility::unchanged;
    Visibility statusLabels = Visibility::unchanged;
    int shownStatusLabel = -1; // the one status text a page shows despite statusLabels
    Visibility okButtons = Visibility::unchanged;
    bool firstOkShown = false;
    Visibility ipEditors = Visibility::unchanged;
    Visibility addressLabels = Visibility::unchanged; // the address and MAC labels
    Visibility updateLabel = Visibility::unchanged;
    Visibility ignoreZeroPresetToggle = Visibility::unchanged;
    Visibility ignoreZeroPresetLabel = Visibility::unchanged;
};

/** The table for a page code; none for codes that have no page (1 and anything unknown). */
std::optional<PageVisibility> pageVisibility (GuiPage page) noexcept;

/** What the window shows while its pictures are decoded, whatever the page. */
PageVisibility loadingVisibility() noexcept;
