#pragma once

#include <juce_core/juce_core.h>

#include <set>
#include <utility>
#include <vector>

class PresetDesktop;

/** One entry of the last folder listing. */
struct PresetEntry
{
    bool isFolder = false;
    juce::String name;
    juce::String path; // the listed folder joined with the name
    int index = 0; // position in the listing, from 0
    int level = 0;
};

/** The mailbox between the preset page, its columns and their cells. Columns and cells only record
    requests here; the page's timer carries them out, lists folders again and replaces columns, so
    no column or cell is ever destroyed from inside one of its own callbacks. Message thread only.

    Levels: the preset root is listed as level 0; the contents of a folder shown at level L are
    level L + 1, shown in the column of that level. */
class PresetList
{
public:
    PresetList() = default;

    void SetCurrentFolder (const juce::String& path) { currentFolder = path; }

    /** Empties the listing. */
    void Clear();

    /** Appends one entry to the listing; its index is its position. */
    void AddEntry (bool isFolder, const juce::String& name, const juce::String& path, int level);

    /** Asks the page to load a preset file. */
    void SelectFile (const juce::String& path);

    /** Asks the page to list a folder shown at the given level, into the column one level deeper. */
    void SelectFolder (const juce::String& path, int level);

    /** Remembers a file for "Paste". */
    void SetClipboard (const juce::String& path);

    /** Asks the page to list a folder again after a new folder was made in it, and to let the user
        name the new folder. */
    void RequestNewFolderListing (const juce::String& parent, const juce::String& name, int index);

    /** Asks the cell at this level and row to start editing its name; the cell takes the request. */
    void RequestCellEdit (int level, int row) { cellEditRequests.insert ({ level, row }); }
    bool TakeCellEditRequest (int level, int row) { return cellEditRequests.erase ({ level, row }) > 0; }

    juce::String currentFolder; // where "Save" and pasting write, and what the empty area reveals
    std::vector<PresetEntry> entries; // the last listing, folders first
    juce::String selectedPath;
    bool requestPending = false;
    bool requestIsFolder = false;
    int selectedLevel = 0;
    bool clipboardFull = false;
    int currentLevel = 0; // the level that shows the contents of currentFolder
    juce::String clipboardPath;
    int deepestLevel = 0; // columns deeper than this are hidden
    bool relayoutRequest = false;
    bool newFolderRequest = false;
    int newFolderLevel = 0;
    juce::String newFolderParent;
    juce::String newFolderName;

    /** Questions, messages, menus and the file manager; set by the page. */
    PresetDesktop* desktop = nullptr;

private:
    std::set<std::pair<int, int>> cellEditRequests;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetList)
    JUCE_DECLARE_NON_COPYABLE (PresetList)
};
