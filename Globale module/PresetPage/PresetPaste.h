#pragma once

#include "PresetDesktop.h"

class PresetList;

/** Pasting the copied preset file into a folder, from a folder's menu or a column's empty area. */
namespace PresetPaste
{
/** The question before a paste replaces a file, as a folder's menu asks it. */
ReplaceQuestion folderMenuQuestion();

/** The same question as a column's empty area asks it. */
ReplaceQuestion emptyAreaQuestion();

/** Pastes the copied file into the folder; asks first when a file of that name exists there, and
    tells the user when nothing could be pasted. After a paste the page lists the folder again at
    listingIndex. The question's answer is bound to the page's record, not to the column or cell
    that asked, so it still counts when that was replaced meanwhile, and is dropped once the page
    is gone. */
void pasteInto (PresetList& list, const juce::File& folder, int listingIndex, const ReplaceQuestion& question);
}
