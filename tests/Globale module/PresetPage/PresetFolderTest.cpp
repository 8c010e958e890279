#include "Globale module/PresetPage/PresetFolder.h"
#include "platform/FileNames.h"
#include "support/FastTests.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

LUMORA_FAST_TESTS;

using namespace lumora::test;

namespace
{
/** A fresh folder tree under the test's temporary home. */
struct PresetFolderFixture : public ::testing::Test
{
    PresetFolderFixture() { root.createDirectory(); }

    juce::File file (const char* relativePath, const std::string& text = "preset")
    {
        auto result = root.getChildFile (relativePath);
        writeText (result, text);
        return result;
    }

    juce::File folder (const char* relativePath)
    {
        auto result = root.getChildFile (relativePath);
        result.createDirectory();
        return result;
    }

    /** Every name in a folder, hidden ones included: no temporary file may stay behind. */
    static juce::StringArray allNames (const juce::File& where)
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (where, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        names.sort (false);
        return names;
    }

    static juce::StringArray namesOf (const std::vector<platform::FolderEntry>& entries)
    {
        juce::StringArray names;
        for (const auto& entry : entries)
            names.add ((entry.kind == platform::EntryKind::folder ? "folder " : "file ") + entry.name);
        return names;
    }

    // The test's own home (on Windows the framework's home folder is the profile, shared by all tests).
    juce::File root = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile ("tree");
};
}

TEST_F (PresetFolderFixture, ListsRealFoldersThenRegularFilesInNaturalOrder)
{
    folder ("Drums");
    folder ("bass");
    folder (".hidden");
    file (".dotfile");
    file ("Preset 10.fxb");
    file ("Preset 2.fxb");
    file ("notes.txt");
    file (".new-3fa9c2e1d0b4a5c6"); // what a save cut short left behind
    file (".Preset 2.fxb.new-3fa9c2e1d0b4"); // the same, as earlier versions named it
    file ("Preset 2.fxb.new-3fa9"); // the user's own, however alike

#if ! defined(_WIN32) // links, FIFOs and names that are not text are what Linux folders hold
    const auto outside = folder ("../outside");
    file ("../outside/elsewhere.fxb");
    ASSERT_TRUE (makeFifo (outside.getChildFile ("pipe")));
    ASSERT_TRUE (outside.createSymbolicLink (root.getChildFile ("link to folder"), false));
    ASSERT_TRUE (root.getChildFile ("notes.txt").createSymbolicLink (root.getChildFile ("link to file"), false));
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("link to itself"), false));
    ASSERT_TRUE (outside.getChildFile ("pipe").createSymbolicLink (root.getChildFile ("link to a FIFO"), false));
    ASSERT_TRUE (outside.getChildFile ("missing").createSymbolicLink (root.getChildFile ("dangling link"), false));
    ASSERT_TRUE (root.getChildFile ("circle").createSymbolicLink (root.getChildFile ("circle"), false));
    ASSERT_TRUE (makeFifo (root.getChildFile ("pipe")));
    ASSERT_TRUE (makeFileWithRawName (root, "latin1 \xe9t\xe9.fxb"));

    // Links to folders and regular files are listed as what they lead to; neither the FIFO nor
    // links to nothing or to a FIFO nor the name in another encoding are, and listing the FIFO's
    // folder does not wait for a writer.
    const juce::StringArray expected { "folder bass", "folder Drums", "folder link to folder", "folder link to itself", "file .dotfile", "file link to file", "file notes.txt", "file Preset 2.fxb", "file Preset 2.fxb.new-3fa9", "file Preset 10.fxb" };
#else
    const juce::StringArray expected { "folder bass", "folder Drums", "file .dotfile", "file notes.txt", "file Preset 2.fxb", "file Preset 2.fxb.new-3fa9", "file Preset 10.fxb" };
#endif
    EXPECT_EQ (namesOf (PresetFolder::listEntries (root)).joinIntoString ("|"), expected.joinIntoString ("|"));
}

TEST_F (PresetFolderFixture, ListsNothingForAMissingOrEmptyFolder)
{
    EXPECT_TRUE (PresetFolder::listEntries (root).empty());
    EXPECT_TRUE (PresetFolder::listEntries (root.getChildFile ("missing")).empty());
    EXPECT_TRUE (PresetFolder::listEntries (file ("plain.fxb")).empty());
}

TEST (PresetFolder, AcceptsOnlyOneLeafNameAsATypedName)
{
    const struct
    {
        const char* name;
        bool onLinux, onWindows;
    } cases[] {
        { "Presetname", true, true },
        { "My preset.fxb", true, true },
        { ".hidden", true, true },
        { "...", true, false }, // Windows drops all three dots
        { "~old", true, true },
        { "~", true, true },
        { "", false, false },
        { ".", false, false },
        { "..", false, false },
        { "a/b", false, false },
        { "../escape", false, false },
        { "a\\b", false, false },
        { "line\nbreak", false, false },
        { "tab\there", false, false },
        { "delete\x7f", false, false },
        // Windows reads "C:x" as a path on drive C and drops a last dot or space; NUL and COM1 are
        // devices in every folder. Linux keeps all of them as they are.
        { "C:x", true, false },
        { "x:", true, false },
        { "a<b", true, false },
        { "what?", true, false },
        { "name.", true, false },
        { "name ", true, false },
        { "NUL", true, false },
        { "nul.fxb", true, false },
        { "COM1", true, false },
        { "COM10", true, true },
        { "Console", true, true },
        // The browser hides the temporary files of saves, and a save of "Lead.fxb" clears its own.
        { ".Lead.fxb.new-1a2b", false, false },
        { ".Lead.fxb.new-ffffffffffffffff", false, false },
        { ".new-3fa9c2e1d0b4a5c6", false, false },
        { ".Lead.fxb.new-1A2B", true, true },
        { "Lead.fxb.new-1a2b", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
#if defined(_WIN32)
        const bool accepted = c.onWindows;
#else
        const bool accepted = c.onLinux;
#endif
        const auto problem = PresetFolder::problemWithName (juce::String::fromUTF8 (c.name));
        EXPECT_EQ (! problem.has_value(), accepted);
        if (problem.has_value())
        {
            EXPECT_TRUE (problem->isNotEmpty());
        }
    }
}

TEST (PresetFolder, JoinsANameToItsFolderAsTextAndNeverLeavesTheFolder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("presets");
    const auto inFolder = [&folder] (const char* name)
    { return folder.getFullPathName() + juce::File::getSeparatorString() + name; };

    const struct
    {
        const char* name;
        bool onLinux, onWindows;
    } cases[] {
        { "Kick.fxb", true, true },
        { "~old", true, true }, // not one in the working folder
        { "~", true, true }, // not the home folder
        { "~root", true, true }, // not that user's home folder
        { "a\\b", true, false }, // on Linux one name
        { "", false, false },
        { ".", false, false },
        { "..", false, false },
        { "a/b", false, false },
        { "/", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
#if defined(_WIN32)
        const bool isJoined = c.onWindows;
#else
        const bool isJoined = c.onLinux;
#endif
        const auto joined = PresetFolder::joinName (folder, c.name);
        ASSERT_EQ (joined.has_value(), isJoined);
        if (joined.has_value())
        {
            EXPECT_EQ (joined->getFullPathName(), inFolder (c.name));
            EXPECT_EQ (joined->getParentDirectory(), folder);
        }

        // A typed name gets the same entry, or a reason; a "\\" is refused there on every system.
        const auto child = PresetFolder::childNamed (folder, c.name);
        const bool isTypable = isJoined && ! juce::String (c.name).containsChar ('\\');
        EXPECT_EQ (child.file, isTypable ? *joined : juce::File());
        EXPECT_EQ (child.problem.isEmpty(), isTypable);
    }

    EXPECT_FALSE (PresetFolder::joinName (juce::File(), "Kick.fxb").has_value());
}

TEST (PresetFolder, AddsTheExtensionUnlessTheNameHoldsIt)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("presets");
    const std::pair<const char*, const char*> cases[] {
        { "Presetname", "Presetname.fxb" },
        { "Kick.fxb", "Kick.fxb" },
        { "Kick.fxb.old", "Kick.fxb.old" },
        { "Kick.FXB", "Kick.FXB.fxb" },
        { "~old", "~old.fxb" },
        { ".", nullptr }, // refused as typed, though "..fxb" would be a name
        { "..", nullptr },
    };

    for (const auto& [typed, saved] : cases)
    {
        SCOPED_TRACE (typed);
        const auto target = PresetFolder::saveTarget (folder, typed);
        if (saved == nullptr)
        {
            EXPECT_EQ (target.file, juce::File());
            EXPECT_TRUE (target.problem.isNotEmpty());
        }
        else
        {
            EXPECT_EQ (target.file.getFullPathName(), folder.getFullPathName() + juce::File::getSeparatorString() + saved);
            EXPECT_TRUE (target.problem.isEmpty());
        }
    }
}

TEST_F (PresetFolderFixture, NamesANewFolderAfterWhateverIsTakenAlready)
{
    const struct
    {
        std::vector<const char*> folders, files;
        const char* expected;
    } cases[] {
        { {}, {}, "untitled folder" },
        { { "untitled folder" }, {}, "untitled folder 1" },
        { { "untitled folder", "untitled folder 1" }, {}, "untitled folder 2" },
        { { "untitled folder 1" }, {}, "untitled folder" },
        { {}, { "untitled folder" }, "untitled folder 1" }, // a file of that name is not the new folder
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        root.deleteRecursively();
        root.createDirectory();
        for (const auto* name : c.folders)
            folder (name);
        for (const auto* name : c.files)
            file (name);

        const auto made = PresetFolder::createNewFolder (root);
        EXPECT_EQ (made.name, c.expected);
        EXPECT_TRUE (root.getChildFile (c.expected).isDirectory());
    }
}

TEST_F (PresetFolderFixture, RenamesButNeverReplacesWhatHasTheNewName)
{
    const struct
    {
        const char* from;
        const char* to;
        bool done;
    } cases[] {
        { "a.fxb", "renamed.fxb", true },
        { "a.fxb", "a.fxb", true },
        { "a.fxb", "b.fxb", false }, // an existing file keeps its content
        { "a.fxb", "Folder", false },
        { "Folder", "Empty folder", false }, // a plain rename would replace an empty folder
        { "Folder", "Moved folder", true },
        { "a.fxb", "", false },
        { "a.fxb", "..", false },
        { "a.fxb", "sub/escape.fxb", false },
        { "a.fxb", "../escape.fxb", false },
        { "a.fxb", "new\nline", false },
        { "missing.fxb", "found.fxb", false },
        { "a.fxb", ".a.fxb.new-1a2b", false }, // the browser would hide it, a save of a.fxb clear it
        { "Folder", ".Folder.new-1a2b", false },
        { "a.fxb", ".a.fxb", true }, // a file is listed whatever its name begins with
        { "Folder", ".Folder", false }, // a folder is not
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + c.to);
        root.deleteRecursively();
        root.createDirectory();
        file ("a.fxb", "A");
        file ("b.fxb", "B");
        file ("Folder/inside.fxb", "inside");
        folder ("Empty folder");

        const auto outcome = PresetFolder::renameEntry (root.getChildFile (c.from), juce::String::fromUTF8 (c.to));
        EXPECT_EQ (outcome.done, c.done);
        EXPECT_EQ (outcome.message.isEmpty(), c.done);

        if (c.done)
        {
            const auto moved = root.getChildFile (c.to);
            EXPECT_EQ (readText (juce::String (c.from) == "Folder" ? moved.getChildFile ("inside.fxb") : moved), juce::String (c.from) == "Folder" ? "inside" : "A");
        }
        else
        {
            // Both stay as they were.
            EXPECT_EQ (readText (root.getChildFile ("a.fxb")), "A");
            EXPECT_EQ (readText (root.getChildFile ("b.fxb")), "B");
            EXPECT_EQ (readText (root.getChildFile ("Folder/inside.fxb")), "inside");
            EXPECT_TRUE (root.getChildFile ("Empty folder").isDirectory());
        }

        EXPECT_FALSE (root.getChildFile ("escape.fxb").exists());
        EXPECT_FALSE (root.getParentDirectory().getChildFile ("escape.fxb").exists());
    }
}

TEST_F (PresetFolderFixture, DeletesOnlyARegularFile)
{
    const struct
    {
        const char* name;
        bool done;
    } cases[] {
        { "preset.fxb", true },
        { "Folder", false },
        { "Empty folder", false },
        { "link", false },
        { "link to a preset", true }, // the link goes, the preset it leads to stays
        { "missing.fxb", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        root.deleteRecursively();
        root.createDirectory();
        file ("preset.fxb");
        file ("Folder/inside.fxb", "inside");
        folder ("Empty folder");
#if defined(_WIN32)
        if (juce::String (c.name).startsWith ("link"))
            continue; // the test cannot make links on Windows without rights it lacks
#else
        ASSERT_TRUE (root.getChildFile ("Folder").createSymbolicLink (root.getChildFile ("link"), false));
        ASSERT_TRUE (root.getChildFile ("Folder/inside.fxb").createSymbolicLink (root.getChildFile ("link to a preset"), false));
#endif

        const auto outcome = PresetFolder::deleteFile (root.getChildFile (c.name));
        EXPECT_EQ (outcome.done, c.done);
        EXPECT_EQ (outcome.message.isEmpty(), c.done);
        EXPECT_EQ (root.getChildFile (c.name).exists(), ! c.done && juce::String (c.name) != "missing.fxb");
        EXPECT_EQ (readText (root.getChildFile ("Folder/inside.fxb")), "inside");
    }
}

TEST_F (PresetFolderFixture, PastesThroughATemporaryFileAndReplacesOnlyWhenAllowed)
{
    using Status = PresetFolder::PasteStatus;

    const struct
    {
        const char* name;
        std::function<void (PresetFolderFixture&)> prepare;
        const char* pasteInto;
        bool replace;
        Status expected;
        const char* targetAfter; // content of Target/p.fxb afterwards; nullptr: no such file
    } cases[] {
        { "new", {}, "Target", false, Status::pasted, "new" },
        { "existing, not yet allowed", [] (auto& f)
          { f.file ("Target/p.fxb", "old"); },
          "Target",
          false,
          Status::targetExists,
          "old" },
        { "existing, allowed", [] (auto& f)
          { f.file ("Target/p.fxb", "old"); },
          "Target",
          true,
          Status::pasted,
          "new" },
        { "onto itself", {}, "Source", true, Status::sameFile, nullptr },
        { "source vanished", [] (auto& f)
          { f.file ("Target/p.fxb", "old"); f.root.getChildFile ("Source/p.fxb").deleteFile(); },
          "Target",
          true,
          Status::failed,
          "old" },
        { "source is now a FIFO", [] (auto& f)
          { f.root.getChildFile ("Source/p.fxb").deleteFile(); makeFifo (f.root.getChildFile ("Source/p.fxb")); },
          "Target",
          true,
          Status::failed,
          nullptr },
        { "a folder has the name", [] (auto& f)
          { f.file ("Target/p.fxb/inside.fxb", "inside"); },
          "Target",
          true,
          Status::failed,
          nullptr },
        { "folder vanished", [] (auto& f)
          { f.root.getChildFile ("Target").deleteRecursively(); },
          "Target",
          false,
          Status::failed,
          nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        root.deleteRecursively();
        root.createDirectory();
        const auto source = file ("Source/p.fxb", "new");
        folder ("Target");
        if (c.prepare)
            c.prepare (*this);
        const auto namesBefore = allNames (root.getChildFile ("Target"));

        const auto outcome = PresetFolder::pasteFile (source, root.getChildFile (c.pasteInto), c.replace);
        EXPECT_EQ (outcome.status, c.expected);
        EXPECT_EQ (outcome.message.isNotEmpty(), c.expected == Status::failed);

        const auto target = root.getChildFile ("Target/p.fxb");
        if (c.targetAfter != nullptr)
        {
            EXPECT_EQ (readText (target), c.targetAfter);
        }
        else if (c.expected != Status::sameFile)
        {
            EXPECT_FALSE (target.existsAsFile());
        }

        if (c.expected == Status::sameFile)
        {
            EXPECT_EQ (readText (source), "new");
        }

        // No temporary file stays behind, whatever happened.
        auto namesAfter = namesBefore;
        if (c.expected == Status::pasted)
            namesAfter.addIfNotAlreadyThere ("p.fxb");
        namesAfter.sort (false);
        EXPECT_EQ (allNames (root.getChildFile ("Target")), namesAfter);

        if (juce::String (c.name) == "a folder has the name")
        {
            EXPECT_EQ (readText (root.getChildFile ("Target/p.fxb/inside.fxb")), "inside");
        }
    }
}

TEST_F (PresetFolderFixture, TakesEveryNameItsFolderHoldsAndRefusesLongerOnesWithTheReason)
{
    // Two folders of one depth: on Windows a deeper folder takes shorter names.
    const auto folderA = folder ("Folder A");
    const auto folderB = folder ("Folder B");
    const auto limit = static_cast<int> (platform::nameLength (folderA, {}).limit);
    const auto named = [] (int length, const juce::String& ending)
    { return juce::String::repeatedString ("a", length - ending.length()) + ending; };
    const auto longest = named (limit, ".fxb");
    const auto tooLong = named (limit + 1, ".fxb");
    const auto refusedAsTooLong = [] (const juce::String& problem)
    { return problem.startsWith ("The name is too long: a name in this folder may take at most "); };

    // Typed for "Save": the ".fxb" that is added counts, and the reason says so.
    EXPECT_EQ (PresetFolder::saveTarget (folderA, longest.dropLastCharacters (4)).file, folderA.getChildFile (longest));
    const auto typedTooLong = PresetFolder::saveTarget (folderA, tooLong.dropLastCharacters (4));
    EXPECT_EQ (typedTooLong.file, juce::File());
    EXPECT_TRUE (refusedAsTooLong (typedTooLong.problem)) << typedTooLong.problem;
    EXPECT_TRUE (typedTooLong.problem.contains (" with \".fxb\" takes ")) << typedTooLong.problem;
    EXPECT_TRUE (refusedAsTooLong (PresetFolder::saveTarget (folderA, tooLong).problem));

    // Renamed to: the longest works, one more is refused before anything is tried.
    file ("Folder A/a.fxb", "A");
    const auto refused = PresetFolder::renameEntry (folderA.getChildFile ("a.fxb"), tooLong);
    EXPECT_FALSE (refused.done);
    EXPECT_TRUE (refusedAsTooLong (refused.message)) << refused.message;
    EXPECT_TRUE (PresetFolder::renameEntry (folderA.getChildFile ("a.fxb"), longest).done);

    // Pasted elsewhere, through a temporary file whose name never takes it past the limit.
    const auto pasted = PresetFolder::pasteFile (folderA.getChildFile (longest), folderB, false);
    EXPECT_EQ (pasted.status, PresetFolder::PasteStatus::pasted) << pasted.message;
    EXPECT_EQ (readText (folderB.getChildFile (longest)), "A");
    EXPECT_EQ (allNames (folderB), juce::StringArray (longest));
}
