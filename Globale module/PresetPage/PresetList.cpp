/*
 * Records the column entries and the pending requests that the page's tick later serves.
 */
#include "PresetList.h"

void PresetList::Clear()
{
    entries.clear();
}

void PresetList::AddEntry (bool isFolder, const juce::String& name, const juce::String& path, int level)
{
    // Each entry's index is the count before it is added, so it runs 0, 1, 2 in order of adding
    // until Clear.
    entries.push_back ({ isFolder, name, path, static_cast<int> (entries.size()), level });
}

void PresetList::SelectFile (const juce::String& path)
{
    selectedPath = path;
    // selectedLevel is left as it was; only folder requests set it.
    requestIsFolder = false;
    // Each new request overwrites the one still pending.
    requestPending = true;
}

void PresetList::SelectFolder (const juce::String& path, int level)
{
    selectedPath = path;
    selectedLevel = level;
    requestIsFolder = true;
    requestPending = true;
}

void PresetList::SetClipboard (const juce::String& path)
{
    clipboardFull = true;
    clipboardPath = path;
}

void PresetList::RequestNewFolderListing (const juce::String& parent, const juce::String& name, int index)
{
    newFolderParent = parent;
    newFolderName = name;
    newFolderLevel = index;
    newFolderRequest = true;
}
