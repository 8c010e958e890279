/*
 * Moves the window between pages. goToPage writes the shared guiState and the window's copy
 * together, and followPageChangeRequest takes a page that was set elsewhere. takePaintChange
 * reports each page change, or each re-apply, to paint once.
 */
#include "PageControl.h"

PageControl::PageControl (GlobalData& globalDataToUse)
    : globalData (globalDataToUse)
{
}

void PageControl::goToPage (GuiPage newPage)
{
    globalData.guiState = newPage;
    page = newPage;
    pageApplyPending = true;
    // Only the main page raises a repaint here; leaveConnectingPageWhenSearchEnded raises one
    // itself after either page.
    if (newPage == GuiPage::main)
        globalData.repaintRequest.raise();
}

bool PageControl::followPageChangeRequest()
{
    if (! globalData.pageChangeRequest.take())
        return false;

    page = globalData.guiState.load();
    pageApplyPending = true;
    return true;
}

void PageControl::leaveConnectingPageWhenSearchEnded()
{
    if (globalData.deviceFinderRunning)
        return;

    if (globalData.deviceConnected)
    {
        globalData.repaintRequest.raise();
        goToPage (GuiPage::main);
    }
    else
    {
        goToPage (GuiPage::notFound);
    }
    globalData.repaintRequest.raise();
}

bool PageControl::takePaintChange() noexcept
{
    // Two goToPage calls to the same page still report twice, because each call sets
    // pageApplyPending again.
    const bool changed = page != lastPaintedPage || pageApplyPending;
    if (changed)
    {
        lastPaintedPage = page;
        pageApplyPending = false;
    }
    return changed;
}
