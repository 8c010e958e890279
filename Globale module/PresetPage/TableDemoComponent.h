#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PresetList;

/** One column of the preset page: the listing of one folder as a two-column table, a folder icon
    in the narrow first column and the names, as editable cells, in the second. It turns the user's
    choices into requests in the page's PresetList: a folder row asks the page to open the folder
    in the next column, a file row to load the file. A right-button click on the empty area offers
    the file manager, "Paste" and "New folder". The column never lists folders or replaces columns
    itself: after every change on disk it asks the page to list the folder again. */
class TableDemoComponent : public juce::Component, public juce::TableListBoxModel
{
public:
    class EditableTextCustomComponent;

    /** Table column ids. */
    static constexpr int iconColumnId = 1;
    static constexpr int nameColumnId = 2;

    /** Empty-area menu items. */
    enum BackgroundItem
    {
        renameItem = 1,
        revealItem = 2,
        pasteItem = 4,
        newFolderItem = 5
    };

    TableDemoComponent (const juce::String& folderPath,
                        const juce::StringArray& names,
                        const juce::StringArray& paths,
                        const juce::String& title,
                        const juce::StringArray& folderFlags,
                        int level,
                        float sizeFactor,
                        PresetList* presetList);
    ~TableDemoComponent() override;

    /** Gives a row's file or folder a new name on disk, then asks the page to list the folder
        again. False, with the user told why, when it kept its name. */
    bool RenameRow (int row, const juce::String& newName);

    void RunBackgroundMenuItem (int item);

    /** Makes a free "untitled folder" in the folder and asks the page to list it again with the
        new folder's name being edited. */
    void CreateNewFolder (const juce::String& folder, int level);

    /** Selects a row without asking the page to open or load it (the page's choice of a new
        folder's row). */
    void selectRowQuietly (int row);

    /** The column's 40 ms work: runs a chosen empty-area menu item. */
    void tick();

    /** The column's part of the page's beat: the ticks of the cells on screen, then its own. */
    void tickWithShownCells();

    juce::TableListBox& getTable() noexcept { return table; }
    const juce::String& getFolderPath() const noexcept { return folderPath; }
    int getRowCount() const noexcept { return names.size(); }
    juce::String getName (int row) const { return names[row]; }
    juce::String getPath (int row) const { return paths[row]; }
    bool isFolderRow (int row) const { return folderFlags[row] == "true"; }
    PresetList* getPresetList() const noexcept { return presetList; }

    /** The folder icon at the size the cells draw it, scaled from the embedded picture once and
        then kept in the framework's image cache while anyone holds it. Safe on any thread; the
        cells only take it from the cache and draw no icon until it is there. */
    static juce::Image folderIconImage();

    // Component
    void paint (juce::Graphics&) override {}
    void resized() override;

    // TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool isRowSelected, juce::Component* existingComponentToUpdate) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    void sortOrderChanged (int, bool) override {}
    int getColumnAutoSizeWidth (int) override { return 1; }
    void selectedRowsChanged (int lastRowSelected) override;

private:
    bool isRow (int row) const noexcept { return row >= 0 && row < names.size(); }

    juce::TableListBox table;
    int pendingItem = 0;
    bool itemPending = false;
    juce::String folderPath;
    juce::StringArray names;
    juce::StringArray paths;
    juce::String title;
    juce::StringArray folderFlags;
    float sizeFactor = 0.0f;
    juce::Image folderIcon;
    int rowCount = 0;
    int level = 0;
    PresetList* presetList = nullptr;
    juce::PopupMenu menu;
    bool quietSelection = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableDemoComponent)
};
