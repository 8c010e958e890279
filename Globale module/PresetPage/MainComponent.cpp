#include "MainComponent.h"

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/Load&Safe/FolderLevels.h"
#include "PresetFolder.h"
#include "platform/FileEntries.h"
#include "platform/Folders.h"

#include <BinaryData.h>

#include <algorithm>

namespace
{
constexpr int tickPeriodMs = 40;

// Left edges of the three column places before scaling.
constexpr float columnX[PresetMain::visibleColumns] { 7.0f, 170.0f, 340.0f };
}

PresetMain::PresetMain (const ProductDesign* productDesignToUse, GlobalData* globalDataToUse)
    : presetList (std::make_unique<PresetList>())
    , desktop (makeSystemPresetDesktop (globalDataToUse))
    , globalData (globalDataToUse)
    , productDesign (productDesignToUse)
{
    sizeFactor = globalData->sizeFactor.load();

    nameField = std::make_unique<juce::TextEditor> ("new text editor");
    nameField->setMultiLine (false, false);
    nameField->setReturnKeyStartsNewLine (false);
    nameField->setReadOnly (false);
    nameField->setScrollbarsShown (false);
    nameField->setCaretVisible (true);
    nameField->setPopupMenuEnabled (false);
    nameField->setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    nameField->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    nameField->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff000000));
    nameField->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    nameField->setColour (juce::TextEditor::shadowColourId, juce::Colour (0x00ffffff));
    nameField->setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffffffff));
    nameField->setText (TRANS ("Presetname"), true);
    addAndMakeVisible (*nameField);

    saveButton = std::make_unique<juce::TextButton> ("new button");
    saveButton->setButtonText (TRANS ("Save"));
    saveButton->addListener (this);
    saveButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xb3b2b2b2));
    addAndMakeVisible (*saveButton);

    // The picture itself arrives later (SetPictures), decoded elsewhere while the page shows.
    background = std::make_unique<juce::DrawableImage>();

    presetList->desktop = desktop.get();

    // Made one level at a time. A failure shows as an empty first column; the processor logs a
    // save that cannot be written.
    const auto makerFolder = platform::documentsFolder().getChildFile (juce::String (productDesign->makerName));
    const auto presetsFolder = makerFolder.getChildFile ("Presets");
    presetRoot = presetsFolder.getChildFile (juce::String (productDesign->productName));
    ensureFolderLevels ({ makerFolder, presetsFolder, presetRoot });

    presetList->SetCurrentFolder (presetRoot.getFullPathName());
    presetList->Clear();
    showListing (presetRoot.getFullPathName(), -1);
}

PresetMain::~PresetMain()
{
    beat.reset();
    saveButton->removeListener (this);
}

void PresetMain::visibilityChanged()
{
    // A hidden page also lets its pictures go (the background alone is 16 MB); the framework's
    // image cache keeps them a few seconds more, so showing the page again soon decodes little.
    if (! isVisible())
    {
        beat.reset();
        usePictures ({});
        return;
    }

    if (beat == nullptr)
        beat = std::make_unique<SharedClock::Beat> (std::chrono::milliseconds (tickPeriodMs), [this]
                                                    { tickShown(); });
}

void PresetMain::tickShown()
{
    // By index: a column's tick only records requests, and the page replaces columns in its own
    // tick, which comes last.
    for (size_t slot = 0; slot < columns.size(); ++slot)
        if (auto* column = columns[slot].get(); column != nullptr && column->isVisible())
            column->tickWithShownCells();

    tick();
}

void PresetMain::SetSizeFactor (float size)
{
    if (size == sizeFactor)
        return;

    sizeFactor = size;
    resized();
}

PresetPictures PresetMain::decodePictures (std::stop_token stop)
{
    PresetPictures decoded;
    if (stop.stop_requested())
        return decoded;
    decoded.background = juce::ImageCache::getFromMemory (BinaryData::presetPage_jpg, BinaryData::presetPage_jpgSize);
    if (stop.stop_requested())
        return {};
    decoded.folderIcon = TableDemoComponent::folderIconImage();
    return decoded;
}

void PresetMain::SetPictures (const PresetPictures& decoded)
{
    usePictures (decoded);
    repaint();
}

void PresetMain::usePictures (const PresetPictures& decoded)
{
    pictures = decoded;
    background->setImage (pictures.background);
}

void PresetMain::setDesktop (std::unique_ptr<PresetDesktop> newDesktop)
{
    desktop = std::move (newDesktop);
    presetList->desktop = desktop.get();
}

TableDemoComponent* PresetMain::getColumn (int level) const
{
    return level >= 0 && level < static_cast<int> (columns.size()) ? columns[static_cast<size_t> (level)].get() : nullptr;
}

void PresetMain::ensureLevel (int level)
{
    const auto count = static_cast<size_t> (level) + 1;
    if (columns.size() >= count)
        return;

    columns.resize (count);
    levelNames.resize (count);
    levelPaths.resize (count);
    levelFolderFlags.resize (count);
    levelTitles.resize (count);
}

void PresetMain::findPresetObjects (const juce::String& folder, int index)
{
    const int level = index + 1;
    ensureLevel (level);
    const auto slot = static_cast<size_t> (level);
    const juce::File folderFile (folder);

    // The level follows the folder, so that the refresh after a save lists it in its own column.
    presetList->currentFolder = folder;
    presetList->currentLevel = level;

    levelTitles[slot] = folderFile.getFileName();
    presetList->Clear();
    levelNames[slot].clear();
    levelPaths[slot].clear();
    levelFolderFlags[slot].clear();

    for (const auto& entry : PresetFolder::listEntries (folderFile))
    {
        // Joined as text: getChildFile would read a name such as "~old" as a path of its own.
        const auto file = PresetFolder::joinName (folderFile, entry.name);
        if (! file.has_value())
            continue;

        const bool isFolder = entry.kind == platform::EntryKind::folder;
        const auto path = file->getFullPathName();

        presetList->AddEntry (isFolder, entry.name, path, level);
        levelNames[slot].add (entry.name);
        levelPaths[slot].add (path);
        levelFolderFlags[slot].add (isFolder ? "true" : "false");
    }

    if (presetList->entries.empty())
        presetList->AddEntry (false, {}, {}, level);
}

std::unique_ptr<TableDemoComponent> PresetMain::CreateColumn (const juce::String& folder,
                                                              const juce::StringArray& names,
                                                              const juce::StringArray& paths,
                                                              const juce::String& title,
                                                              const juce::StringArray& folderFlags,
                                                              int level,
                                                              float size,
                                                              PresetList* list)
{
    return std::make_unique<TableDemoComponent> (folder, names, paths, title, folderFlags, level, size, list);
}

TableDemoComponent& PresetMain::showListing (const juce::String& folder, int index)
{
    findPresetObjects (folder, index);

    const int level = index + 1;
    const auto slot = static_cast<size_t> (level);
    auto column = CreateColumn (folder, levelNames[slot], levelPaths[slot], levelTitles[slot], levelFolderFlags[slot], level, sizeFactor, presetList.get());
    addAndMakeVisible (*column);

    columns[slot] = std::move (column); // deletes the column it replaces
    layoutColumns();
    return *columns[slot];
}

void PresetMain::tick()
{
    auto& list = *presetList;

    if (std::exchange (list.relayoutRequest, false))
        layoutColumns();

    if (std::exchange (list.requestPending, false))
    {
        if (! list.requestIsFolder)
        {
            loadPreset (list.selectedPath);
        }
        else
        {
            list.requestIsFolder = false;
            if (list.selectedLevel >= -1)
                openFolder (list.selectedPath, list.selectedLevel);
        }
    }

    // The folder that received the preset is listed again; the next tick does it.
    if (globalData->presetSaved.take())
        list.SelectFolder (list.currentFolder, list.currentLevel - 1);

    if (std::exchange (list.newFolderRequest, false))
        showNewFolder();
}

void PresetMain::openFolder (const juce::String& folder, int index)
{
    if (! isOnTheWayDown (juce::File (folder), index))
    {
        showListing (folder, index);
        return;
    }

    // A link that leads back up would open the same folders again and again, one level deeper
    // each time. The columns below the one that shows the link are put away with the old choice.
    presetList->deepestLevel = std::max (0, index);
    layoutColumns();
    desktop->tell ("\"" + juce::File (folder).getFileName() + "\" leads back to a folder that is already open above it, and is not opened.");
}

bool PresetMain::isOnTheWayDown (const juce::File& folder, int index) const
{
    // Told apart by their identity on the disk, since a link gives a folder another path.
    for (int level = 0; level <= index; ++level)
        if (const auto* column = getColumn (level); column != nullptr && platform::isSameFile (folder, juce::File (column->getFolderPath())))
            return true;

    return false;
}

void PresetMain::loadPreset (const juce::String& path)
{
    const juce::File file (path);

    // Only a regular file is handed over: reading a FIFO that took a preset's place would block.
    if (platform::entryKind (file) != platform::EntryKind::regularFile)
        return;

    globalData->presetLoadPath.set (path.toStdString());
    globalData->loadPresetRequest.raise();
    nameField->setText (file.getFileName(), true);
}

void PresetMain::showNewFolder()
{
    const auto& list = *presetList;
    if (list.newFolderLevel < -1)
        return;

    auto& column = showListing (list.newFolderParent, list.newFolderLevel);
    const int level = list.newFolderLevel + 1;

    // Found by its name among the folders of the listing: a file of that name is never taken.
    const auto& names = levelNames[static_cast<size_t> (level)];
    for (int row = 0; row < names.size(); ++row)
    {
        if (names[row] == list.newFolderName && column.isFolderRow (row))
        {
            column.selectRowQuietly (row);
            presetList->RequestCellEdit (level, row);
            break;
        }
    }
}

void PresetMain::buttonClicked (juce::Button* button)
{
    if (button != saveButton.get())
        return;

    if (! juce::File::isAbsolutePath (presetList->currentFolder))
        return;

    const auto target = PresetFolder::saveTarget (juce::File (presetList->currentFolder), nameField->getText());
    if (target.problem.isNotEmpty())
    {
        desktop->tell (target.problem);
        return;
    }

    globalData->SetPresetSaveName (target.file.getFullPathName());
}

juce::Rectangle<int> PresetMain::columnBounds (int slot, float size, int editorHeight)
{
    const auto x = columnX[std::clamp (slot, 0, visibleColumns - 1)];
    return { scaled (x, size), scaled (5.0f, size), scaled (150.0f, size), scaled (static_cast<float> (editorHeight - 10), size) };
}

juce::Rectangle<int> PresetMain::nameFieldBounds (float size, int editorHeight)
{
    return { scaled (641.0f, size), scaled (static_cast<float> (editorHeight - 45), size), scaled (152.0f, size), scaled (15.0f, size) };
}

juce::Rectangle<int> PresetMain::saveButtonBounds (float size, int editorHeight)
{
    return { scaled (641.0f, size), scaled (static_cast<float> (editorHeight - 25), size), scaled (152.0f, size), scaled (15.0f, size) };
}

void PresetMain::layoutColumns()
{
    const int deepest = presetList->deepestLevel;
    const int first = std::max (0, deepest - (visibleColumns - 1));

    for (size_t slot = 0; slot < columns.size(); ++slot)
    {
        auto* column = columns[slot].get();
        if (column == nullptr)
            continue;

        const int level = static_cast<int> (slot);
        const bool shown = level >= first && level <= deepest;
        column->setVisible (shown);
        if (shown)
            column->setBounds (columnBounds (level - first, sizeFactor, productDesign->editorHeight));
    }
}

void PresetMain::resized()
{
    layoutColumns();
    nameField->setBounds (nameFieldBounds (sizeFactor, productDesign->editorHeight));
    saveButton->setBounds (saveButtonBounds (sizeFactor, productDesign->editorHeight));
}

void PresetMain::paint (juce::Graphics& g)
{
    const auto s = sizeFactor;
    const auto k = [s] (float v)
    { return scaled (v, s); };
    const auto unrounded = [s] (float v)
    { return v * s + v; };

    g.fillAll (juce::Colour (0xff07305c));

    // The three column places, each a little fainter.
    g.setColour (juce::Colour (0x29ffffff));
    g.fillRect (k (-4), k (-4), k (166), k (284));
    g.setColour (juce::Colour (0x16ffffff));
    g.fillRect (k (163), k (-4), k (166), k (284));
    g.setColour (juce::Colour (0x0fffffff));
    g.fillRect (k (330), k (-4), k (166), k (284));

    const auto x = k (552);
    const auto y = k (-4);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xec00cdff),
                                             unrounded (792) - unrounded (552) + static_cast<float> (x),
                                             unrounded (216) + unrounded (4) + static_cast<float> (y),
                                             juce::Colour (0x00ffffff),
                                             unrounded (672) - unrounded (552) + static_cast<float> (x),
                                             unrounded (72) + unrounded (4) + static_cast<float> (y),
                                             true));
    g.fillRect (x, y, k (251), k (282));

    // Until its pictures arrive from the workers the page shows all but the background.
    if (pictures.background.isValid())
        background->drawWithin (g, juce::Rectangle<int> (k (-4), k (-4), k (1280), k (800)).toFloat(), juce::RectanglePlacement::stretchToFit, 0.5f);

    g.setColour (juce::Colour (0xffffffff));
    g.drawRoundedRectangle (unrounded (641), unrounded (100), unrounded (150), unrounded (15), 5.0f, 2.0f);
}
