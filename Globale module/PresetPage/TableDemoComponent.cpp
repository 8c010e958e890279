#include "TableDemoComponent.h"

#include "EditableTextCustomComponent.h"
#include "PresetDesktop.h"
#include "PresetFolder.h"
#include "PresetList.h"
#include "PresetPaste.h"

#include <BinaryData.h>

namespace
{
constexpr int iconSize = 15;
constexpr juce::int64 scaledIconCacheKey = 0x4c756d6f72614963; // the scaled icon's key in the image cache

int scaled (float v, float size) noexcept { return static_cast<int> (v * size + v); }

/** Halves the picture step by step before the last step: one resampling from 1600 pixels to 15
    would drop nearly every pixel of the drawing. */
juce::Image shrink (juce::Image image, int size)
{
    while (image.getWidth() / 2 >= size * 2)
        image = image.rescaled (image.getWidth() / 2, image.getHeight() / 2, juce::Graphics::highResamplingQuality);

    return image.rescaled (size, size, juce::Graphics::highResamplingQuality);
}
}

juce::Image TableDemoComponent::folderIconImage()
{
    auto icon = juce::ImageCache::getFromHashCode (scaledIconCacheKey);
    if (icon.isNull())
    {
        icon = shrink (juce::ImageCache::getFromMemory (BinaryData::folderIcon_png, BinaryData::folderIcon_pngSize), iconSize);
        juce::ImageCache::addImageToCache (icon, scaledIconCacheKey);
    }
    return icon;
}

TableDemoComponent::TableDemoComponent (const juce::String& folderPathToShow,
                                        const juce::StringArray& namesToShow,
                                        const juce::StringArray& pathsToShow,
                                        const juce::String& titleToShow,
                                        const juce::StringArray& folderFlagsToShow,
                                        int levelToShow,
                                        float sizeFactorToUse,
                                        PresetList* presetListToUse)
    : folderPath (folderPathToShow)
    , names (namesToShow)
    , paths (pathsToShow)
    , title (titleToShow)
    , folderFlags (folderFlagsToShow)
    , sizeFactor (sizeFactorToUse)
    , level (levelToShow)
    , presetList (presetListToUse)
{
    // The page hides the columns deeper than this one on its next tick.
    presetList->deepestLevel = level;
    presetList->relayoutRequest = true;

    addAndMakeVisible (table);
    table.setModel (this);

    auto& header = table.getHeader();
    const auto iconWidth = scaled (15.0f, sizeFactor);
    const auto nameWidth = scaled (125.0f, sizeFactor);
    header.addColumn ("Dir", iconColumnId, iconWidth, iconWidth, iconWidth);
    header.addColumn (title, nameColumnId, nameWidth, nameWidth, nameWidth);
    header.setPopupMenuActive (false);

    table.setColour (juce::ListBox::outlineColourId, juce::Colour (0xff808080));
    table.setOutlineThickness (1);
    table.setAutoSizeMenuOptionShown (false);
}

TableDemoComponent::~TableDemoComponent()
{
    table.setModel (nullptr);
}

void TableDemoComponent::resized()
{
    table.setBounds (getLocalBounds().reduced (8));
}

int TableDemoComponent::getNumRows()
{
    rowCount = names.size();
    return rowCount;
}

void TableDemoComponent::paintRowBackground (juce::Graphics& g, int row, int, int, bool rowIsSelected)
{
    auto& look = getLookAndFeel();

    if (rowIsSelected)
        g.fillAll (juce::Colour (0xffadd8e6));
    else if (row % 2 != 0)
        g.fillAll (look.findColour (juce::ListBox::backgroundColourId).interpolatedWith (look.findColour (juce::ListBox::textColourId), 0.03f));
}

void TableDemoComponent::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    auto& look = getLookAndFeel();
    g.setColour (look.findColour (juce::ListBox::textColourId));

    // Drawn from the icon scaled once; scaling the 1600 pixel picture for every cell made
    // scrolling a long folder crawl.
    if (columnId == iconColumnId && isRow (row) && isFolderRow (row))
    {
        // Taken only from the cache: the page's pictures put it there from the workers, and
        // decoding the large picture here would stall the window.
        if (! folderIcon.isValid())
            folderIcon = juce::ImageCache::getFromHashCode (scaledIconCacheKey);
        if (folderIcon.isValid())
            g.drawImage (folderIcon, { 4.0f * sizeFactor + 4.0f, sizeFactor + 2.0f, static_cast<float> (iconSize), static_cast<float> (iconSize) });
    }

    g.setColour (look.findColour (juce::ListBox::backgroundColourId));
    g.fillRect (width - 1, 0, 1, height);
}

juce::Component* TableDemoComponent::refreshComponentForCell (int row, int columnId, bool, juce::Component* existingComponentToUpdate)
{
    if (columnId != nameColumnId || ! isRow (row))
    {
        delete existingComponentToUpdate;
        return nullptr;
    }

    auto* cell = dynamic_cast<EditableTextCustomComponent*> (existingComponentToUpdate);
    if (cell == nullptr)
    {
        delete existingComponentToUpdate;
        cell = new EditableTextCustomComponent (*this, presetList, paths[row], names[row], folderFlags[row], level, row);
    }

    // The table hands cells from row to row while it scrolls: every per-row field follows.
    cell->SetRowAndColumn (row, columnId);
    return cell;
}

void TableDemoComponent::selectedRowsChanged (int lastRowSelected)
{
    if (quietSelection || ! isRow (lastRowSelected))
        return;

    if (isFolderRow (lastRowSelected))
        presetList->SelectFolder (paths[lastRowSelected], level);
    else
        presetList->SelectFile (paths[lastRowSelected]);
}

void TableDemoComponent::selectRowQuietly (int row)
{
    const juce::ScopedValueSetter<bool> quiet (quietSelection, true);
    table.selectRow (row);
}

void TableDemoComponent::backgroundClicked (const juce::MouseEvent& event)
{
    // The listing that replaces this column after a paste or new folder shows this level again.
    presetList->currentFolder = folderPath;
    presetList->currentLevel = level;

    if (event.mods != juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) || presetList->desktop == nullptr)
        return;

    menu.clear();
    menu.addItem (renameItem, "Rename", false);
    menu.addItem (revealItem, "Open in file system");
    menu.addItem (pasteItem, "Paste", presetList->clipboardFull);
    menu.addItem (newFolderItem, "New folder");

    // The answer waits for this column's timer; once the column is replaced it goes nowhere.
    juce::Component::SafePointer<TableDemoComponent> self (this);
    presetList->desktop->showMenu (menu, *this, [self] (int item)
                                   {
                                       if (auto* column = self.getComponent())
                                       {
                                           column->pendingItem = item;
                                           column->itemPending = true;
                                           column->menu.clear();
                                       } });
}

void TableDemoComponent::tickWithShownCells()
{
    // The table keeps cells only for the rows on screen and a few around them (one above, up to
    // four below); a folder of a thousand presets has no more cells to tick than a short one.
    if (const auto* viewport = table.getViewport(); viewport != nullptr && table.getRowHeight() > 0)
    {
        const int first = std::max (0, viewport->getViewPositionY() / table.getRowHeight() - 1);
        const int last = std::min (names.size(), first + table.getNumRowsOnScreen() + 4);
        for (int row = first; row < last; ++row)
            if (auto* cell = dynamic_cast<EditableTextCustomComponent*> (table.getCellComponent (nameColumnId, row)))
                cell->tick();
    }

    tick();
}

void TableDemoComponent::tick()
{
    if (std::exchange (itemPending, false))
        RunBackgroundMenuItem (pendingItem);
}

void TableDemoComponent::RunBackgroundMenuItem (int item)
{
    switch (item)
    {
        case revealItem:
            if (presetList->desktop != nullptr)
                presetList->desktop->reveal (juce::File (folderPath));
            break;
        case pasteItem:
            PresetPaste::pasteInto (*presetList, juce::File (folderPath), level - 1, PresetPaste::emptyAreaQuestion());
            break;
        case newFolderItem:
            CreateNewFolder (folderPath, level);
            break;
        default:
            break;
    }
}

void TableDemoComponent::CreateNewFolder (const juce::String& folder, int folderLevel)
{
    const auto made = PresetFolder::createNewFolder (juce::File (folder));

    if (made.name.isEmpty())
    {
        if (presetList->desktop != nullptr)
            presetList->desktop->tell (made.message);
        return;
    }

    presetList->RequestNewFolderListing (folder, made.name, folderLevel - 1);
}

bool TableDemoComponent::RenameRow (int row, const juce::String& newName)
{
    if (! isRow (row))
        return false;

    const juce::File entry (paths[row]);
    const auto outcome = PresetFolder::renameEntry (entry, newName);

    if (outcome.done)
        names.set (row, newName);
    else if (presetList->desktop != nullptr)
        presetList->desktop->tell (outcome.message);

    // The listing shows the disk as it is now, whatever happened.
    presetList->SelectFolder (entry.getParentDirectory().getFullPathName(), level - 1);
    return outcome.done;
}
