#pragma once

#include "TableDemoComponent.h"

/** The cell that shows one entry's name in a preset column. A press selects the row and opens the
    folder or loads the file; a right-button press also opens the file or folder menu; a double
    click edits the name in place. Rename, delete and copy are done here; afterwards the page is
    asked to list the folder again, which replaces the column and with it this cell. */
class TableDemoComponent::EditableTextCustomComponent : public juce::Label
{
public:
    /** File menu items. */
    enum FileItem
    {
        fileRename = 1,
        fileReveal = 2,
        fileCopy = 3,
        fileDelete = 4
    };

    /** Folder menu items. */
    enum FolderItem
    {
        folderRename = 1,
        folderReveal = 2,
        folderPaste = 4
    };

    EditableTextCustomComponent (TableDemoComponent& owner, PresetList* presetList, const juce::String& path, const juce::String& name, const juce::String& folderFlag, int level, int row);
    ~EditableTextCustomComponent() override;

    /** Binds the cell to a row of its column: the text and every per-row field. */
    void SetRowAndColumn (int newRow, int newColumnId);

    void RunFileMenuItem (int item);
    void RunFolderMenuItem (int item);

    /** The cell's 40 ms work, driven by its column: a requested edit and the chosen menu items. */
    void tick();

    int getRow() const noexcept { return row; }
    const juce::String& getPath() const noexcept { return path; }
    bool isFolder() const { return folderFlag == "true"; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {} // a single click never starts editing
    void paint (juce::Graphics&) override;
    void inputAttemptWhenModal() override;
    void textWasEdited() override;

private:
    void showMenu();

    juce::PopupMenu menu;
    int level = 0;
    PresetList* presetList = nullptr;
    int folderChoice = 0;
    bool folderChoicePending = false;
    int fileChoice = 0;
    bool fileChoicePending = false;
    juce::String folderFlag;
    TableDemoComponent& owner;
    int row = 0;
    int columnId = nameColumnId;
    juce::String path;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableTextCustomComponent)
};
