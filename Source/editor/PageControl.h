#pragma once

#include "Globale module/GlobalData/GlobalData.h"

#include <optional>

/** Which page the window shows: its own copy of GlobalData::guiState, written together with it,
    and whether the next paint applies the page's visibility again. No page is shown until the
    first one is chosen. */
class PageControl
{
public:
    explicit PageControl (GlobalData& globalData);

    std::optional<GuiPage> getPage() const noexcept { return page; }
    bool isPageApplyPending() const noexcept { return pageApplyPending; }

    /** Goes to page p: GlobalData::guiState, the window's copy and a re-apply on the next paint. */
    void goToPage (GuiPage newPage);

    /** The next paint applies the page's visibility again, changed or not. */
    void applyAgain() noexcept { pageApplyPending = true; }

    /** Follows a page set elsewhere (the unit lost while the main page shows); true when one was. */
    bool followPageChangeRequest();

    /** The connecting page ends with the search: the main page with a unit, else the address entry. */
    void leaveConnectingPageWhenSearchEnded();

    /** For paint: true when the page changed since the last paint or a re-apply was asked for;
        the page then counts as applied. */
    bool takePaintChange() noexcept;

private:
    GlobalData& globalData;
    std::optional<GuiPage> page; // none until the first page is chosen
    std::optional<GuiPage> lastPaintedPage; // per window: a second window on another page must not hide this one's change
    bool pageApplyPending = false;

    JUCE_DECLARE_NON_COPYABLE (PageControl)
};
