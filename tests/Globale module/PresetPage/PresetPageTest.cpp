#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/PresetPage/EditableTextCustomComponent.h"
#include "Globale module/PresetPage/MainComponent.h"
#include "platform/Folders.h"
#include "support/MessagePump.h"
#include "support/RecordingPresetDesktop.h"
#include "support/ScreenRecorder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

using namespace lumora::test;

namespace
{
using Cell = TableDemoComponent::EditableTextCustomComponent;

/** The page on a fresh Documents folder, without a display: the test drives the timers of the
    page, its columns and their cells by hand, and answers menus and questions itself. */
struct PageFixture : public ::testing::Test
{
    PageFixture() { data.sizeFactor = 0.0f; }

    void open()
    {
        page = std::make_unique<PresetMain> (&design, &data);
        auto recording = std::make_unique<RecordingPresetDesktop>();
        desktop = recording.get();
        page->setDesktop (std::move (recording));
        page->SetSizeFactor (0.0f);
        page->setBounds (0, 0, 800, 219);
    }

    juce::File root() const { return platform::documentsFolder().getChildFile ("Quellmar/Presets/LumoraRC"); }

    /** A place below the root, its steps joined as text: the framework's getChildFile would read a
        step such as "~old" as a path of its own. */
    juce::File inRoot (const juce::String& relativePath) const
    {
        const auto separator = juce::File::getSeparatorString();
        return juce::File (root().getFullPathName() + separator + relativePath.replace ("/", separator));
    }

    juce::File file (const juce::String& relativePath, const std::string& text = "<Root/>")
    {
        auto result = inRoot (relativePath);
        writeText (result, text);
        return result;
    }

    void folder (const juce::String& relativePath) { inRoot (relativePath).createDirectory(); }

    /** One beat of the page, as the window's clock gives it while the page is shown: the cells and
        columns shown first, then the page. */
    void tick() { page->tickShown(); }

    static Cell* cellIn (TableDemoComponent& column, int row)
    {
        return dynamic_cast<Cell*> (column.getTable().getCellComponent (TableDemoComponent::nameColumnId, row));
    }

    TableDemoComponent& column (int level)
    {
        auto* result = page->getColumn (level);
        EXPECT_NE (result, nullptr);
        return *result;
    }

    int rowOf (int level, const juce::String& name)
    {
        auto& c = column (level);
        for (int row = 0; row < c.getRowCount(); ++row)
            if (c.getName (row) == name)
                return row;
        ADD_FAILURE() << name << " is not listed at level " << level;
        return -1;
    }

    Cell& cell (int level, const juce::String& name)
    {
        auto& c = column (level);
        const auto row = rowOf (level, name);
        c.getTable().scrollToEnsureRowIsOnscreen (row);
        auto* result = cellIn (c, row);
        EXPECT_NE (result, nullptr);
        return *result;
    }

    static juce::MouseEvent press (juce::Component& target, juce::ModifierKeys modifiers)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return { source, {}, modifiers, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, {}, now, 1, false };
    }

    /** A left press on an entry, then the ticks that serve it. */
    void click (int level, const juce::String& name)
    {
        auto& c = cell (level, name);
        c.mouseDown (press (c, juce::ModifierKeys::leftButtonModifier));
        tick();
    }

    /** A right press on an entry: its menu, answered with the item, then the ticks that serve it. */
    RecordingPresetDesktop::Menu rightClick (int level, const juce::String& name, int item)
    {
        auto& c = cell (level, name);
        c.mouseDown (press (c, juce::ModifierKeys::rightButtonModifier));
        return answerMenu (item);
    }

    RecordingPresetDesktop::Menu rightClickEmptyArea (int level, int item)
    {
        auto& c = column (level);
        c.backgroundClicked (press (c.getTable(), juce::ModifierKeys::rightButtonModifier));
        return answerMenu (item);
    }

    RecordingPresetDesktop::Menu answerMenu (int item)
    {
        EXPECT_FALSE (desktop->menus.empty());
        if (desktop->menus.empty())
            return {};
        auto menu = desktop->menus.back();
        desktop->menus.clear();
        menu.chosen (item);
        tick();
        tick();
        return menu;
    }

    void editName (Cell& c, const juce::String& newName)
    {
        if (! c.isBeingEdited())
            c.showEditor();
        ASSERT_NE (c.getCurrentTextEditor(), nullptr);
        c.getCurrentTextEditor()->setText (newName);
        c.inputAttemptWhenModal(); // a click elsewhere commits
        tick();
    }

    juce::StringArray names (int level)
    {
        juce::StringArray result;
        auto& c = column (level);
        for (int row = 0; row < c.getRowCount(); ++row)
            result.add (c.getName (row));
        return result;
    }

    ProductDesign design;
    GlobalData data { &design };
    std::unique_ptr<PresetMain> page;
    RecordingPresetDesktop* desktop = nullptr;
};
}

TEST_F (PageFixture, FirstStartMakesThePresetFoldersAndShowsTheRootAsColumnZero)
{
    ASSERT_FALSE (root().exists());
    open();

    EXPECT_TRUE (root().isDirectory());
    EXPECT_EQ (page->getPresetRoot(), root());
    EXPECT_EQ (column (0).getTable().getHeader().getColumnName (TableDemoComponent::nameColumnId), "LumoraRC");
    EXPECT_EQ (column (0).getRowCount(), 0);
    EXPECT_EQ (page->getNameField().getText(), "Presetname");
    EXPECT_EQ (page->getSaveButton().getButtonText(), "Save");
    EXPECT_EQ (page->getPresetList().currentFolder, root().getFullPathName());
}

TEST_F (PageFixture, OpensFoldersColumnByColumnAndHidesWhatLiesDeeper)
{
    file ("Drums/Kick.fxb");
    file ("Drums/Snare/Tight.fxb");
    file ("Bass/Sub.fxb");
    file ("Loose.fxb");
    open();

    EXPECT_EQ (names (0), juce::StringArray ({ "Bass", "Drums", "Loose.fxb" }));

    click (0, "Drums");
    EXPECT_EQ (names (1), juce::StringArray ({ "Snare", "Kick.fxb" }));
    EXPECT_EQ (column (1).getBounds(), juce::Rectangle<int> (170, 5, 150, 135));
    EXPECT_EQ (column (1).getTable().getHeader().getColumnName (TableDemoComponent::nameColumnId), "Drums");

    click (1, "Snare");
    EXPECT_EQ (names (2), juce::StringArray ({ "Tight.fxb" }));
    EXPECT_TRUE (column (2).isVisible());
    EXPECT_EQ (column (2).getX(), 340);

    // Another folder of the first column replaces the second and hides the third.
    auto* snareColumn = page->getColumn (2);
    click (0, "Bass");
    tick();
    EXPECT_EQ (names (1), juce::StringArray ({ "Sub.fxb" }));
    EXPECT_FALSE (snareColumn->isVisible());
    EXPECT_TRUE (column (0).isVisible());
    EXPECT_FALSE (data.loadPresetRequest.isRaised());
}

TEST_F (PageFixture, TicksOnlyWhileShownAndOnlyWhatItShows)
{
    file ("Drums/Snare/Tight.fxb");
    folder ("Bass");
    open();

    // The page's beat runs while the page is visible, and only then.
    EXPECT_FALSE (page->isTicking());
    page->setVisible (true);
    EXPECT_TRUE (page->isTicking());
    page->setVisible (false);
    EXPECT_FALSE (page->isTicking());

    // Shown, the window's clock drives the page: a press is served without anyone ticking by hand.
    page->setVisible (true);
    auto& drums = cell (0, "Drums");
    drums.mouseDown (press (drums, juce::ModifierKeys::leftButtonModifier));
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return page->getColumn (1) != nullptr; }));
    EXPECT_EQ (names (1), juce::StringArray ({ "Snare" }));
    page->setVisible (false);

    click (1, "Snare");
    ASSERT_TRUE (column (2).isVisible());

    // A menu answer that reaches a column the page has hidden waits until the column shows again.
    auto& snareColumn = column (2);
    snareColumn.backgroundClicked (press (snareColumn.getTable(), juce::ModifierKeys::rightButtonModifier));
    ASSERT_FALSE (desktop->menus.empty());
    auto answer = desktop->menus.back().chosen;
    desktop->menus.clear();
    auto& bass = cell (0, "Bass");
    bass.mouseDown (press (bass, juce::ModifierKeys::leftButtonModifier));
    tick();
    ASSERT_FALSE (snareColumn.isVisible());
    answer (TableDemoComponent::newFolderItem);
    tick();
    tick();
    EXPECT_FALSE (root().getChildFile ("Drums/Snare/untitled folder").exists());

    snareColumn.setVisible (true);
    tick();
    EXPECT_TRUE (root().getChildFile ("Drums/Snare/untitled folder").isDirectory());
}

TEST_F (PageFixture, LoadsAPressedFileAndSavesUnderTheTypedNameInItsFolder)
{
    const auto kick = file ("Drums/Kick.fxb");
    open();
    click (0, "Drums");
    click (1, "Kick.fxb");

    EXPECT_TRUE (data.loadPresetRequest.take());
    EXPECT_EQ (data.presetLoadPath.get(), kick.getFullPathName().toStdString());
    EXPECT_EQ (page->getNameField().getText(), "Kick.fxb");

    const struct
    {
        const char* typed;
        const char* saved; // nullptr: refused
    } cases[] {
        { "Kick.fxb", "Drums/Kick.fxb" },
        { "Kick 2", "Drums/Kick 2.fxb" },
        { "Kick.fxb.old", "Drums/Kick.fxb.old" },
        { "../Escape", nullptr },
        { "", nullptr },
        { "..", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        desktop->messages.clear();
        page->getNameField().setText (c.typed);
        page->buttonClicked (&page->getSaveButton());

        EXPECT_EQ (data.savePresetRequest.take(), c.saved != nullptr);
        if (c.saved != nullptr)
        {
            EXPECT_EQ (data.presetSaveName.get(), root().getChildFile (c.saved).getFullPathName());
        }
        EXPECT_EQ (desktop->messages.size(), c.saved != nullptr ? 0 : 1);
    }
}

TEST_F (PageFixture, SavesPresetnameIntoTheRootUntouched)
{
    open();
    page->buttonClicked (&page->getSaveButton());

    EXPECT_TRUE (data.savePresetRequest.take());
    EXPECT_EQ (data.presetSaveName.get(), root().getChildFile ("Presetname.fxb").getFullPathName());
}

TEST_F (PageFixture, ListsTheFolderAgainInItsOwnColumnAfterASave)
{
    file ("Drums/Kick.fxb");
    file ("Drums/Snare/Tight.fxb");
    open();
    click (0, "Drums");
    click (1, "Snare");
    click (1, "Kick.fxb"); // the last press names the folder that receives the save

    file ("Drums/Saved.fxb");
    data.presetSaved.raise();
    tick();
    tick();

    EXPECT_EQ (names (1), juce::StringArray ({ "Snare", "Kick.fxb", "Saved.fxb" }));
    EXPECT_EQ (names (0), juce::StringArray ({ "Drums" }));
}

TEST_F (PageFixture, MakesANewFolderAndLetsTheUserNameIt)
{
    file ("Drums/Kick.fxb");
    file ("Drums/untitled folder"); // a file of the new folder's first name
    open();
    click (0, "Drums");

    const auto menu = rightClickEmptyArea (1, TableDemoComponent::newFolderItem);
    EXPECT_EQ (menu.items(), juce::StringArray ({ "(Rename)", "Open in file system", "(Paste)", "New folder" }));

    EXPECT_TRUE (root().getChildFile ("Drums/untitled folder 1").isDirectory());
    const auto row = rowOf (1, "untitled folder 1");
    EXPECT_TRUE (column (1).getTable().isRowSelected (row));
    EXPECT_EQ (column (1).getTable().getNumSelectedRows(), 1);

    // Neither the new folder is opened nor the file of the similar name loaded.
    tick();
    EXPECT_FALSE (data.loadPresetRequest.isRaised());
    EXPECT_EQ (page->getColumn (2), nullptr);

    auto& newFolder = cell (1, "untitled folder 1");
    EXPECT_TRUE (newFolder.isBeingEdited());

    editName (newFolder, "Toms");
    tick();
    EXPECT_TRUE (root().getChildFile ("Drums/Toms").isDirectory());
    EXPECT_EQ (names (1), juce::StringArray ({ "Toms", "Kick.fxb", "untitled folder" }));
    EXPECT_TRUE (desktop->messages.isEmpty());
}

TEST_F (PageFixture, RenamesInPlaceAndKeepsBothWhenTheNameIsTaken)
{
    file ("Kick.fxb", "kick");
    file ("Snare.fxb", "snare");
    open();

    editName (cell (0, "Kick.fxb"), "Snare.fxb");
    EXPECT_EQ (desktop->messages.size(), 1);
    EXPECT_EQ (readText (root().getChildFile ("Kick.fxb")), "kick");
    EXPECT_EQ (readText (root().getChildFile ("Snare.fxb")), "snare");
    EXPECT_EQ (names (0), juce::StringArray ({ "Kick.fxb", "Snare.fxb" }));

    editName (cell (0, "Kick.fxb"), "Sub/Kick.fxb");
    EXPECT_EQ (desktop->messages.size(), 2);
    EXPECT_EQ (readText (root().getChildFile ("Kick.fxb")), "kick");

    // Escape keeps the name; the file menu's "Rename" starts the edit too.
    auto& kick = cell (0, "Kick.fxb");
    kick.showEditor();
    kick.getCurrentTextEditor()->setText ("Escaped.fxb");
    kick.hideEditor (true);
    tick();
    EXPECT_EQ (names (0), juce::StringArray ({ "Kick.fxb", "Snare.fxb" }));

    rightClick (0, "Kick.fxb", Cell::fileRename);
    editName (cell (0, "Kick.fxb"), "Bassdrum.fxb");
    EXPECT_EQ (readText (root().getChildFile ("Bassdrum.fxb")), "kick");
    EXPECT_EQ (names (0), juce::StringArray ({ "Bassdrum.fxb", "Snare.fxb" }));
}

namespace
{
/** Makes a folder of the test's home the working folder for a while: a name that the framework
    reads as a path of its own ("~old") lands there. */
struct ScopedWorkingFolder
{
    explicit ScopedWorkingFolder (const juce::File& folder)
    {
        folder.createDirectory();
        folder.setAsCurrentWorkingDirectory();
    }

    ~ScopedWorkingFolder() { previous.setAsCurrentWorkingDirectory(); }

    const juce::File previous = juce::File::getCurrentWorkingDirectory();
};

juce::StringArray entryNames (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}
}

TEST_F (PageFixture, KeepsEveryTypedNameInsideItsFolderOrRefusesIt)
{
    const auto working = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile ("working");
    const ScopedWorkingFolder inWorkingFolder (working);

    const struct
    {
        const char* name;
        bool onLinux, onWindows;
    } cases[] {
        { "Kick 2", true, true },
        { "~old", true, true }, // not one in the working folder
        { "~", true, true }, // not the home folder itself
        { "a/b", false, false },
        { "..", false, false },
        { ".", false, false },
        { "C:x", true, false }, // on Windows a place on drive C
        { "x:", true, false },
        { "name.", true, false }, // Windows drops the dot, and the space below
        { "name ", true, false },
        { ".Lead.fxb.new-1a2b", false, false }, // hidden in the list, and cleared by a save of Lead.fxb
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.name + "\"");
#if defined(_WIN32)
        const bool accepted = c.onWindows;
#else
        const bool accepted = c.onLinux;
#endif
        const juce::String name (c.name);
        root().deleteRecursively();
        file ("a.fxb", "A");
        folder ("Sub");
        open();

        // Save: the processor is asked to write exactly this file of the folder.
        page->getNameField().setText (name);
        page->buttonClicked (&page->getSaveButton());
        EXPECT_EQ (data.savePresetRequest.take(), accepted);
        if (accepted)
        {
            EXPECT_EQ (data.presetSaveName.get(), inRoot (name + ".fxb").getFullPathName());
        }

        // Rename of a file.
        editName (cell (0, "a.fxb"), name);
        EXPECT_EQ (inRoot ("a.fxb").existsAsFile(), ! accepted);
        if (accepted)
        {
            EXPECT_EQ (readText (inRoot (name)), "A");
            EXPECT_TRUE (names (0).contains (name));
        }

        // A new folder, named by the user.
        click (0, "Sub");
        rightClickEmptyArea (1, TableDemoComponent::newFolderItem);
        editName (cell (1, "untitled folder"), name);
        EXPECT_EQ (inRoot ("Sub/untitled folder").isDirectory(), ! accepted);
        if (accepted)
        {
            EXPECT_TRUE (inRoot ("Sub/" + name).isDirectory());
        }

        // A refusal is told each time; nothing went anywhere else.
        EXPECT_EQ (desktop->messages.size(), accepted ? 0 : 3);
        EXPECT_EQ (entryNames (working).joinIntoString ("|"), "");
        EXPECT_FALSE (data.loadPresetRequest.take());
    }
}

TEST_F (PageFixture, ReachesEntriesWhoseNamesTheFrameworkWouldReadAsPaths)
{
    file ("~old.fxb", "old");
    file ("~Drums/Kick.fxb", "kick");
    open();
    EXPECT_EQ (names (0).joinIntoString ("|"), "~Drums|~old.fxb");

    click (0, "~old.fxb");
    EXPECT_TRUE (data.loadPresetRequest.take());
    EXPECT_EQ (data.presetLoadPath.get(), inRoot ("~old.fxb").getFullPathName().toStdString());

    click (0, "~Drums");
    EXPECT_EQ (names (1), juce::StringArray ({ "Kick.fxb" }));

    rightClick (0, "~old.fxb", Cell::fileCopy);
    rightClick (0, "~Drums", Cell::folderPaste);
    EXPECT_EQ (readText (inRoot ("~Drums/~old.fxb")), "old");

    rightClick (0, "~old.fxb", Cell::fileDelete);
    EXPECT_FALSE (inRoot ("~old.fxb").exists());
    EXPECT_TRUE (desktop->messages.isEmpty());
}

TEST_F (PageFixture, FollowsLinksToPresetsAndFoldersButNeverEntersAFolderTwice)
{
#if defined(_WIN32)
    GTEST_SKIP() << "links are what Linux folders hold here";
#else
    const auto elsewhere = root().getParentDirectory().getChildFile ("Elsewhere");
    writeText (elsewhere.getChildFile ("Shared/Remote.fxb"), "remote");
    writeText (elsewhere.getChildFile ("Single.fxb"), "single");
    ASSERT_TRUE (makeFifo (elsewhere.getChildFile ("pipe")));
    file ("Drums/Kick.fxb", "kick");
    ASSERT_TRUE (elsewhere.getChildFile ("Shared").createSymbolicLink (inRoot ("Shared"), false));
    ASSERT_TRUE (elsewhere.getChildFile ("Single.fxb").createSymbolicLink (inRoot ("Linked.fxb"), false));
    ASSERT_TRUE (elsewhere.getChildFile ("pipe").createSymbolicLink (inRoot ("Pipe.fxb"), false));
    ASSERT_TRUE (elsewhere.getChildFile ("missing").createSymbolicLink (inRoot ("Dangling.fxb"), false));
    ASSERT_TRUE (root().createSymbolicLink (inRoot ("Drums/Up to the root"), false));
    ASSERT_TRUE (inRoot ("Drums").createSymbolicLink (inRoot ("Drums/Round"), false));
    open();

    // Links to a folder or a preset are listed as such; one to a FIFO or to nothing is not.
    EXPECT_EQ (names (0).joinIntoString ("|"), "Drums|Shared|Linked.fxb");

    // The preset behind a link is loaded by its place in the tree; a linked folder opens.
    click (0, "Linked.fxb");
    EXPECT_TRUE (data.loadPresetRequest.take());
    EXPECT_EQ (data.presetLoadPath.get(), inRoot ("Linked.fxb").getFullPathName().toStdString());
    click (0, "Shared");
    EXPECT_EQ (names (1).joinIntoString ("|"), "Remote.fxb");

    // A link back to a folder on the way down is shown but not entered: its column would list the
    // same folder again, and again below that, without end.
    click (0, "Drums");
    EXPECT_EQ (names (1).joinIntoString ("|"), "Round|Up to the root|Kick.fxb");
    for (const auto* loop : { "Up to the root", "Round" })
    {
        SCOPED_TRACE (loop);
        desktop->messages.clear();
        click (1, loop);
        EXPECT_EQ (page->getColumn (2), nullptr);
        EXPECT_EQ (desktop->messages.size(), 1);
    }
    desktop->messages.clear();

    // Copying reads what the link leads to; renaming and deleting act on the link alone.
    rightClick (0, "Linked.fxb", Cell::fileCopy);
    rightClick (0, "Drums", Cell::folderPaste);
    EXPECT_EQ (readText (inRoot ("Drums/Linked.fxb")), "single");
    EXPECT_FALSE (inRoot ("Drums/Linked.fxb").isSymbolicLink());

    editName (cell (0, "Shared"), "Renamed share");
    EXPECT_TRUE (inRoot ("Renamed share").isSymbolicLink());
    EXPECT_EQ (readText (inRoot ("Renamed share/Remote.fxb")), "remote");
    EXPECT_TRUE (elsewhere.getChildFile ("Shared").isDirectory());

    editName (cell (0, "Linked.fxb"), "Renamed.fxb");
    EXPECT_TRUE (inRoot ("Renamed.fxb").isSymbolicLink());
    rightClick (0, "Renamed.fxb", Cell::fileDelete);
    EXPECT_FALSE (inRoot ("Renamed.fxb").isSymbolicLink());
    EXPECT_EQ (readText (elsewhere.getChildFile ("Single.fxb")), "single");
    EXPECT_EQ (names (0).joinIntoString ("|"), "Drums|Renamed share");
    EXPECT_TRUE (desktop->messages.isEmpty());
#endif
}

TEST_F (PageFixture, CopiesAndPastesAskingBeforeAPresetIsReplaced)
{
    file ("Kick.fxb", "new kick");
    file ("Drums/Kick.fxb", "old kick");
    folder ("Empty");
    open();

    // A folder's "Paste" is offered only once a file was copied.
    EXPECT_EQ (rightClick (0, "Empty", 0).items(), juce::StringArray ({ "Rename", "Open in file system", "(Paste)" }));
    EXPECT_EQ (rightClick (0, "Kick.fxb", Cell::fileCopy).items(), juce::StringArray ({ "Rename", "Open in file system", "Copy", "Delete" }));
    EXPECT_TRUE (page->getPresetList().clipboardFull);

    rightClick (0, "Empty", Cell::folderPaste);
    EXPECT_EQ (readText (root().getChildFile ("Empty/Kick.fxb")), "new kick");
    EXPECT_EQ (names (1), juce::StringArray ({ "Kick.fxb" }));
    EXPECT_TRUE (desktop->questions.empty());

    // Onto an existing preset: the folder menu's question, Cancel, then Ok.
    rightClick (0, "Drums", Cell::folderPaste);
    ASSERT_EQ (desktop->questions.size(), 1u);
    const auto& asked = desktop->questions[0].texts;
    EXPECT_EQ (asked.title, "Preset already exists");
    EXPECT_EQ (asked.message, "This preset already exists. Do you want to replace it?");
    EXPECT_EQ (asked.okText, "Ok");
    EXPECT_EQ (asked.cancelText, "Cancel");
    desktop->questions[0].answer (false);
    EXPECT_EQ (readText (root().getChildFile ("Drums/Kick.fxb")), "old kick");
    desktop->questions[0].answer (true);
    EXPECT_EQ (readText (root().getChildFile ("Drums/Kick.fxb")), "new kick");

    // The empty area of a column asks in its own words.
    click (0, "Drums");
    rightClickEmptyArea (1, TableDemoComponent::pasteItem);
    ASSERT_EQ (desktop->questions.size(), 2u);
    EXPECT_EQ (desktop->questions[1].texts.message, "This Preset already exists. Do you want to replace it?");
    EXPECT_EQ (desktop->questions[1].texts.okText, "OK");

    // Into the copied file's own folder: nothing to do, nothing asked.
    rightClickEmptyArea (0, TableDemoComponent::pasteItem);
    EXPECT_EQ (desktop->questions.size(), 2u);
    EXPECT_EQ (readText (root().getChildFile ("Kick.fxb")), "new kick");

    // A copied file that vanished: the target stays, the user is told.
    root().getChildFile ("Kick.fxb").deleteFile();
    rightClick (0, "Drums", Cell::folderPaste);
    EXPECT_EQ (readText (root().getChildFile ("Drums/Kick.fxb")), "new kick");
    EXPECT_EQ (desktop->messages.size(), 1);
}

TEST_F (PageFixture, DeletesAFileWithoutAskingButNeverAFolder)
{
    file ("Kick.fxb");
    file ("Drums/Snare.fxb");
    open();

    rightClick (0, "Kick.fxb", Cell::fileDelete);
    EXPECT_FALSE (root().getChildFile ("Kick.fxb").exists());
    EXPECT_EQ (names (0), juce::StringArray ({ "Drums" }));

    // A folder's menu has no "Delete"; its item number 4 pastes, and with nothing copied does nothing.
    rightClick (0, "Drums", 4);
    EXPECT_TRUE (root().getChildFile ("Drums/Snare.fxb").existsAsFile());
}

TEST_F (PageFixture, RevealsFilesAndFoldersInTheFileManager)
{
    const auto kick = file ("Drums/Kick.fxb");
    open();

    rightClick (0, "Drums", Cell::folderReveal);
    click (0, "Drums");
    rightClick (1, "Kick.fxb", Cell::fileReveal);
    rightClickEmptyArea (1, TableDemoComponent::revealItem);

    ASSERT_EQ (desktop->revealed.size(), 3u);
    EXPECT_EQ (desktop->revealed[0], root().getChildFile ("Drums"));
    EXPECT_EQ (desktop->revealed[1], kick);
    EXPECT_EQ (desktop->revealed[2], root().getChildFile ("Drums"));
}

TEST_F (PageFixture, AnswersReachNoReplacedColumnOrCellNorAClosedPage)
{
    file ("Kick.fxb", "new kick");
    file ("Drums/Kick.fxb", "old kick");
    open();

    // A cell's menu answered after a listing replaced its column.
    auto& kick = cell (0, "Kick.fxb");
    kick.mouseDown (press (kick, juce::ModifierKeys::rightButtonModifier));
    auto cellMenu = desktop->menus.back();
    page->getPresetList().SelectFolder (root().getFullPathName(), -1);
    tick();
    cellMenu.chosen (Cell::fileDelete);
    tick();
    EXPECT_TRUE (root().getChildFile ("Kick.fxb").existsAsFile());

    // The same for the empty area's menu.
    column (0).backgroundClicked (press (column (0).getTable(), juce::ModifierKeys::rightButtonModifier));
    auto areaMenu = desktop->menus.back();
    page->getPresetList().SelectFolder (root().getFullPathName(), -1);
    tick();
    areaMenu.chosen (TableDemoComponent::newFolderItem);
    tick();
    EXPECT_FALSE (root().getChildFile ("untitled folder").exists());

    // A paste question answered after the window closed.
    rightClick (0, "Kick.fxb", Cell::fileCopy);
    rightClick (0, "Drums", Cell::folderPaste);
    ASSERT_EQ (desktop->questions.size(), 1u);
    auto answer = desktop->questions[0].answer;
    page.reset();
    answer (true);
    EXPECT_EQ (readText (root().getChildFile ("Drums/Kick.fxb")), "old kick");
}

TEST_F (PageFixture, AsksAndTellsInBoxesThatCloseWithThePlugInInstance)
{
    const ScreenRecorder screen;
    file ("Kick.fxb", "new kick");
    file ("Drums/Kick.fxb", "old kick");
    page = std::make_unique<PresetMain> (&design, &data); // with the system's desktop
    page->setBounds (0, 0, 800, 219);

    cell (0, "Kick.fxb").RunFileMenuItem (Cell::fileCopy);
    auto& drums = cell (0, "Drums");
    drums.mouseDown (press (drums, juce::ModifierKeys::leftButtonModifier)); // the folder pasted into
    drums.RunFolderMenuItem (Cell::folderPaste);
    ASSERT_EQ (screen.boxes.size(), 1u);
    EXPECT_EQ (screen.boxes[0].owner, InstanceWindows::idOf (&data));
    EXPECT_EQ (screen.boxes[0].options.getMessage(), "This preset already exists. Do you want to replace it?");
    screen.boxes[0].answer (1); // "Ok"
    EXPECT_EQ (readText (root().getChildFile ("Drums/Kick.fxb")), "new kick");

    EXPECT_FALSE (column (0).RenameRow (rowOf (0, "Kick.fxb"), "a/b"));
    ASSERT_EQ (screen.boxes.size(), 2u);
    EXPECT_EQ (screen.boxes[1].owner, InstanceWindows::idOf (&data));
    EXPECT_TRUE (screen.boxes[1].options.getMessage().contains ("\"a/b\" cannot be used as a name"));
}

TEST_F (PageFixture, ScrollsThroughATreeTwelveLevelsDeep)
{
    juce::String path;
    for (int depth = 1; depth <= 12; ++depth)
        path += "Level " + juce::String (depth) + "/";
    file (path + "Deep.fxb");
    open();

    for (int level = 0; level < 12; ++level)
        click (level, "Level " + juce::String (level + 1));
    click (12, "Deep.fxb");

    EXPECT_EQ (data.presetLoadPath.get(), root().getChildFile (path + "Deep.fxb").getFullPathName().toStdString());

    // The deepest three levels are shown in the three places, the others are hidden.
    for (int level = 0; level <= 12; ++level)
    {
        SCOPED_TRACE (level);
        EXPECT_EQ (column (level).isVisible(), level >= 10);
    }
    EXPECT_EQ (column (10).getX(), 7);
    EXPECT_EQ (column (11).getX(), 170);
    EXPECT_EQ (column (12).getX(), 340);

    // A press in the leftmost place brings the levels above it back.
    auto& leftmost = cell (10, "Level 11");
    leftmost.mouseDown (press (leftmost, juce::ModifierKeys::rightButtonModifier));
    desktop->menus.clear();
    tick();
    EXPECT_TRUE (column (8).isVisible());
    EXPECT_EQ (column (10).getX(), 340);
    EXPECT_FALSE (column (11).isVisible());
}

TEST_F (PageFixture, ShowsAThousandPresetsAndActsOnTheRowEachCellShows)
{
    folder ("Many");
    for (int i = 0; i < 1000; ++i)
        writeText (root().getChildFile ("Many/Preset " + juce::String (i) + ".fxb"), "<Root/>");
    folder ("Many/A folder");
    open();
    click (0, "Many");

    ASSERT_EQ (column (1).getRowCount(), 1001);
    EXPECT_EQ (column (1).getName (0), "A folder");
    EXPECT_EQ (column (1).getName (1000), "Preset 999.fxb");

    // After scrolling, the cells the table reuses show and act on their new rows.
    click (1, "Preset 999.fxb");
    EXPECT_EQ (data.presetLoadPath.get(), root().getChildFile ("Many/Preset 999.fxb").getFullPathName().toStdString());
    EXPECT_EQ (cell (1, "Preset 999.fxb").getText(), "Preset 999.fxb");

    click (1, "A folder");
    EXPECT_NE (page->getColumn (2), nullptr);
    EXPECT_EQ (column (2).getFolderPath(), root().getChildFile ("Many/A folder").getFullPathName());
}

TEST_F (PageFixture, HoldsItsPicturesOnlyWhileItShowsAndNeverDecodesThemItself)
{
    folder ("Bass");
    open();
    page->setVisible (true);
    const auto decoded = PresetMain::decodePictures();
    ASSERT_TRUE (decoded.background.isValid());
    const auto unheld = decoded.background.getReferenceCount();

    page->SetPictures (decoded);
    EXPECT_TRUE (page->hasPictures());
    EXPECT_GT (decoded.background.getReferenceCount(), unheld);

    // Hidden, the page lets them go. Shown and painted again it decodes nothing on the message
    // thread (the window brings them from its workers): it draws all but its background, and its
    // cells draw no icon that is not in the cache.
    page->setVisible (false);
    EXPECT_FALSE (page->hasPictures());
    EXPECT_EQ (decoded.background.getReferenceCount(), unheld);
    page->setVisible (true);
    const auto image = page->createComponentSnapshot (page->getLocalBounds());
    EXPECT_FALSE (page->hasPictures());
    EXPECT_EQ (decoded.background.getReferenceCount(), unheld);
    EXPECT_EQ (image.getPixelAt (520, 3), juce::Colour (0xff07305c)); // the plain blue, no picture over it

    // A decode told to stop leaves the rest undone.
    std::stop_source stopped;
    stopped.request_stop();
    const auto none = PresetMain::decodePictures (stopped.get_token());
    EXPECT_FALSE (none.background.isValid());
    EXPECT_FALSE (none.folderIcon.isValid());
}

TEST_F (PageFixture, PaintsRowsIconsAndPageAsSeen)
{
    folder ("Bass");
    file ("Kick.fxb");
    file ("Snare.fxb");
    open();
    page->SetPictures (PresetMain::decodePictures()); // as the window brings them
    click (0, "Snare.fxb");

    const auto image = page->createComponentSnapshot (page->getLocalBounds());
    const auto pixel = [&image] (int x, int y)
    { return image.getPixelAt (x, y).withAlpha (1.0f); };

    auto& table = column (0).getTable();
    const auto area = table.getBounds() + column (0).getPosition();
    const auto rowY = [&] (int row)
    { return area.getY() + 1 + table.getHeader().getHeight() + row * table.getRowHeight() + table.getRowHeight() / 2; };
    const auto iconX = area.getX() + 1 + 11; // the middle of the 15 pixel icon at x 4
    const auto& look = column (0).getLookAndFeel();
    const auto listBackground = look.findColour (juce::ListBox::backgroundColourId).withAlpha (1.0f);
    const auto tint = look.findColour (juce::ListBox::backgroundColourId).interpolatedWith (look.findColour (juce::ListBox::textColourId), 0.03f).withAlpha (1.0f);

    EXPECT_NE (pixel (iconX, rowY (0)), listBackground); // the folder's icon
    EXPECT_EQ (pixel (iconX, rowY (1)), tint); // an odd file row: tinted, no icon
    EXPECT_EQ (pixel (area.getX() + 4, rowY (2)), juce::Colour (0xffadd8e6)); // the selected row
    EXPECT_EQ (pixel (iconX, rowY (3)), listBackground); // the empty area below the rows

    // The gradient's cyan centre at the lower right, and the white frame around the name field.
    const auto centre = pixel (790, 210);
    EXPECT_GT (centre.getBlue(), 150);
    EXPECT_GT (centre.getGreen(), centre.getRed() + 50);
    const auto frame = pixel (780, 100);
    EXPECT_GT (frame.getBrightness(), 0.9f);

    // Left beside the test program for a look.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("preset-page.png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}
