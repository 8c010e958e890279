/*
 * Copies the clipboard's preset file into a folder, first without replacing anything. Only when a
 * file of that name is already there does it ask through the desktop, and on a yes it pastes again
 * with replacing. Both attempts end in finish, which reports a failure or has the page list the
 * folder again.
 */
#include "PresetPaste.h"

#include "PresetFolder.h"
#include "PresetList.h"

namespace PresetPaste
{
namespace
{
    /** Tells the user what went wrong and lists the folder again after a paste. */
    void finish (PresetList& list, const PresetFolder::PasteOutcome& outcome, const juce::File& folder, int listingIndex)
    {
        // Only a failed paste is reported, and only a pasted one is listed again; any other status
        // does nothing here.
        if (outcome.status == PresetFolder::PasteStatus::failed && list.desktop != nullptr)
            list.desktop->tell (outcome.message);

        if (outcome.status == PresetFolder::PasteStatus::pasted)
            list.SelectFolder (folder.getFullPathName(), listingIndex);
    }
}

ReplaceQuestion folderMenuQuestion()
{
    return { "Preset already exists", "This preset already exists. Do you want to replace it?", "Ok", "Cancel" };
}

ReplaceQuestion emptyAreaQuestion()
{
    return { "Preset already exists", "This Preset already exists. Do you want to replace it?", "OK", "Cancel" };
}

void pasteInto (PresetList& list, const juce::File& folder, int listingIndex, const ReplaceQuestion& question)
{
    if (! list.clipboardFull)
        return;

    const juce::File source (list.clipboardPath);
    const auto outcome = PresetFolder::pasteFile (source, folder, false);

    if (outcome.status != PresetFolder::PasteStatus::targetExists)
    {
        finish (list, outcome, folder, listingIndex);
        return;
    }

    if (list.desktop == nullptr)
        return;

    // The answer holds only a weak reference to the page's record, so an answer that arrives after
    // the PresetList is gone is dropped. Source, folder and index are captured by value, so the
    // second paste uses the same targets as the first.
    juce::WeakReference<PresetList> page (&list);
    list.desktop->askToReplace (question, [page, source, folder, listingIndex] (bool replace)
                                {
                                    auto* stillOpen = page.get();
                                    if (! replace || stillOpen == nullptr)
                                        return;

                                    finish (*stillOpen, PresetFolder::pasteFile (source, folder, true), folder, listingIndex); });
}
}
