/*
 * The cell of a preset column that shows one entry's name. A press selects its row, moves the
 * list's current folder and level, and then either opens the folder or loads the file; a
 * right-button press opens a menu instead. The menu's answer only sets a choice and a pending
 * flag, and the cell's tick, driven by its column, later runs that item together with any edit the
 * list asked for at this level and row. Cells are reused across rows through SetRowAndColumn, and
 * a successful rename moves the cell's name and path to the new name.
 */
#include "EditableTextCustomComponent.h"

#include "PresetDesktop.h"
#include "PresetFolder.h"
#include "PresetList.h"
#include "PresetPaste.h"

TableDemoComponent::EditableTextCustomComponent::EditableTextCustomComponent (TableDemoComponent& ownerColumn,
                                                                              PresetList* presetListToUse,
                                                                              const juce::String& pathToShow,
                                                                              const juce::String& nameToShow,
                                                                              const juce::String& folderFlagToShow,
                                                                              int levelToShow,
                                                                              int rowToShow)
    : juce::Label ({}, {})
    , level (levelToShow)
    , presetList (presetListToUse)
    , folderFlag (folderFlagToShow)
    , owner (ownerColumn)
    , row (rowToShow)
    , path (pathToShow)
    , name (nameToShow)
{
    // Editable by a double click (mouseUp keeps a single click from editing) and by the Tab key;
    // leaving the field any way but by Return or a click elsewhere keeps the old name.
    setEditable (true, true, true);
}

TableDemoComponent::EditableTextCustomComponent::~EditableTextCustomComponent() = default;

void TableDemoComponent::EditableTextCustomComponent::SetRowAndColumn (int newRow, int newColumnId)
{
    row = newRow;
    columnId = newColumnId;
    // Every per-row field is read again from the owner, so a reused cell keeps nothing of its
    // former row.
    name = owner.getName (row);
    path = owner.getPath (row);
    // isFolder compares this flag with the text "true", so it is stored as text rather than as a
    // bool.
    folderFlag = owner.isFolderRow (row) ? "true" : "false";
    setText (name, juce::dontSendNotification);
}

void TableDemoComponent::EditableTextCustomComponent::paint (juce::Graphics& g)
{
    auto& look = getLookAndFeel();
    // Only under a look-and-feel other than LookAndFeel_V4 is the label's text colour set to black
    // before the label paints.
    if (dynamic_cast<juce::LookAndFeel_V4*> (&look) == nullptr)
        look.setColour (juce::Label::textColourId, juce::Colour (0xff000000));

    juce::Label::paint (g);
}

void TableDemoComponent::EditableTextCustomComponent::inputAttemptWhenModal()
{
    // A click outside while the name is edited commits it, as Return does.
    if (isBeingEdited())
        hideEditor (false);
}

void TableDemoComponent::EditableTextCustomComponent::mouseDown (const juce::MouseEvent& event)
{
    owner.getTable().selectRowsBasedOnModifierKeys (row, event.mods, false);

    auto& list = *presetList;
    // A press in a column shallower than the deepest one shown makes it the deepest. For example,
    // with deepestLevel 3 a press at level 1 sets it to 1 and asks for a relayout, which hides the
    // columns to its right.
    if (level < list.deepestLevel)
    {
        list.deepestLevel = level;
        list.relayoutRequest = true;
    }

    // A folder becomes the current folder one level deeper. A file makes its parent folder current
    // at the cell's own level, so a later save lands beside it.
    if (isFolder())
    {
        list.currentFolder = path;
        list.currentLevel = level + 1;
    }
    else
    {
        list.currentFolder = juce::File (path).getParentDirectory().getFullPathName();
        list.currentLevel = level;
    }

    // A right-button press shows the menu and neither opens the folder nor loads the file.
    if (event.mods.isRightButtonDown())
        showMenu();
    else if (isFolder())
        list.SelectFolder (path, level);
    else
        list.SelectFile (path);
}

void TableDemoComponent::EditableTextCustomComponent::showMenu()
{
    // Without a desktop no menu is shown, so no menu choice can ever arrive.
    if (presetList->desktop == nullptr)
        return;

    const bool folder = isFolder();

    menu.clear();
    if (folder)
    {
        menu.addItem (folderRename, "Rename");
        menu.addItem (folderReveal, "Open in file system");
        // Paste is enabled only while the list's clipboard is full.
        menu.addItem (folderPaste, "Paste", presetList->clipboardFull);
    }
    else
    {
        menu.addItem (fileRename, "Rename");
        menu.addItem (fileReveal, "Open in file system");
        menu.addItem (fileCopy, "Copy");
        menu.addItem (fileDelete, "Delete");
    }

    // The answer waits for this cell's timer; once the cell is replaced it goes nowhere.
    juce::Component::SafePointer<EditableTextCustomComponent> self (this);
    presetList->desktop->showMenu (menu, *this, [self, folder] (int item)
                                   {
                                       auto* cell = self.getComponent();
                                       if (cell == nullptr)
                                           return;

                                       if (folder)
                                       {
                                           cell->folderChoice = item;
                                           cell->folderChoicePending = true;
                                       }
                                       else
                                       {
                                           cell->fileChoice = item;
                                           cell->fileChoicePending = true;
                                       }
                                       cell->menu.clear(); });
}

void TableDemoComponent::EditableTextCustomComponent::tick()
{
    // An edit the list holds for this level and row opens the name editor here; one example is a
    // newly made folder.
    if (presetList->TakeCellEditRequest (level, row))
        showEditor();

    // The flag is cleared before the item runs, so each choice runs once.
    if (std::exchange (folderChoicePending, false))
        RunFolderMenuItem (folderChoice);

    if (std::exchange (fileChoicePending, false))
        RunFileMenuItem (fileChoice);
}

void TableDemoComponent::EditableTextCustomComponent::RunFileMenuItem (int item)
{
    const juce::File file (path);

    switch (item)
    {
        case fileRename:
            showEditor();
            break;
        case fileReveal:
            if (presetList->desktop != nullptr)
                presetList->desktop->reveal (file);
            break;
        case fileCopy:
            presetList->SetClipboard (path);
            break;
        case fileDelete:
        {
            const auto outcome = PresetFolder::deleteFile (file);
            if (! outcome.done && presetList->desktop != nullptr)
                presetList->desktop->tell (outcome.message);

            // This runs even after a failed delete. Index level - 1 names this cell's own column,
            // because the page lists a folder into index + 1, and that listing replaces this
            // column and with it this cell.
            presetList->SelectFolder (file.getParentDirectory().getFullPathName(), level - 1);
            break;
        }
        default:
            break;
    }
}

void TableDemoComponent::EditableTextCustomComponent::RunFolderMenuItem (int item)
{
    switch (item)
    {
        case folderRename:
            showEditor();
            break;
        case folderReveal:
            if (presetList->desktop != nullptr)
                presetList->desktop->reveal (juce::File (path));
            break;
        case folderPaste:
            PresetPaste::pasteInto (*presetList, juce::File (path), level, PresetPaste::folderMenuQuestion());
            break;
        default:
            break;
    }
}

void TableDemoComponent::EditableTextCustomComponent::textWasEdited()
{
    const auto newName = getText();

    // A refused or failed rename leaves the old name on disk and in the cell.
    if (! owner.RenameRow (row, newName))
    {
        setText (name, juce::dontSendNotification);
        return;
    }

    name = newName;
    // The path follows the new name within the same parent folder, as PresetFolder::childNamed
    // builds it.
    path = PresetFolder::childNamed (juce::File (path).getParentDirectory(), newName).file.getFullPathName();
}
