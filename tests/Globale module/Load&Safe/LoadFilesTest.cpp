/*
 * Tests SafeAndLoad against a real settings tree under the data folder named by XDG_DATA_HOME: a
 * maker folder, a product folder inside it, then one numbered folder per instance, "1" for the
 * master and the slot number for a slave. LoadFiles reads IP.txt into GlobalData, and
 * LoadPellidoGuiSettings reads GuiSettings.txt through the text layer and writes it back when
 * clamping or defaults changed it. SafeFiles replaces a file whole. Return codes tell outcomes
 * apart, and each failing folder level is paired with its own negative code and a line in the
 * product log.
 */
#include "Globale module/Load&Safe/LoadFiles.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sys/stat.h>
#include <thread>

using namespace lumora::test;

namespace
{
struct SettingsFiles : public ::testing::Test
{
    // Each test starts as the master, so its files land in folder "1" unless makeSlave is called.
    SettingsFiles() { data.isMaster = true; }

    juce::File dataHome() const { return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})); }
    // The product folder sits two levels below the data folder; every instance folder is a
    // numbered child of it.
    juce::File productFolder() const { return dataHome().getChildFile ("Quellmar/LumoraRC"); }
    juce::File masterFolder() const { return productFolder().getChildFile ("1"); }
    std::string productLog() const { return readText (logFile (dataHome(), "LumoraRC")); }

    // Clearing isMaster is what makes the slot count: a master writes to "1" whatever
    // settingsFolderNumber holds.
    void makeSlave (int slot)
    {
        data.isMaster = false;
        data.settingsFolderNumber = slot;
    }

    // Members are built in declaration order, so design exists before data receives its address,
    // and both exist before files receives theirs.
    ProductDesign design;
    GlobalData data { &design };
    SafeAndLoad files { &data, &design };
};
}

LUMORA_THREADED_SUITE (SettingsFiles);

// On a first run LoadPellidoGuiSettings returns -5 yet still creates the master folder; LoadFiles
// then finds no IP.txt and returns 0.
TEST_F (SettingsFiles, FirstRunCreatesTheFoldersAndReportsTheMissingPreferences)
{
    EXPECT_EQ (files.LoadPellidoGuiSettings(), -5);
    EXPECT_TRUE (masterFolder().isDirectory());
    EXPECT_EQ (files.LoadFiles(), 0);

    // The setter alone writes the full preferences file with default values, so the file appears
    // without an explicit save.
    data.SetZeroPreset (true);
    EXPECT_EQ (readText (masterFolder().getChildFile ("GuiSettings.txt")),
               "Size = 0.1;\nKnob Resolution = 0;\nSerial = ;\nFPS = 30;\nZeroPreset = 1;\nMonoMode = 0;\n");
}

// The slave's file goes to folder "3" and no master folder is made; switching back writes "1" and
// leaves slot 3's file as it was.
TEST_F (SettingsFiles, ASlaveKeepsItsFilesInTheFolderOfItsSlot)
{
    makeSlave (3);
    EXPECT_EQ (files.SafeFiles ("IP", "10.0.0.3"), 1);
    EXPECT_EQ (readText (productFolder().getChildFile ("3/IP.txt")), "10.0.0.3");
    EXPECT_FALSE (masterFolder().exists());

    data.isMaster = true;
    EXPECT_EQ (files.SafeFiles ("IP", "10.0.0.1"), 1);
    EXPECT_EQ (readText (masterFolder().getChildFile ("IP.txt")), "10.0.0.1");
    EXPECT_EQ (readText (productFolder().getChildFile ("3/IP.txt")), "10.0.0.3");
}

TEST_F (SettingsFiles, ReadsTheStoredAddressExactlyAsWritten)
{
    // The address is not trimmed, so a trailing "\r\n" reaches deviceIp byte for byte.
    const std::pair<const char*, std::string> cases[] {
        { "10.0.0.7", "10.0.0.7" },
        { "10.0.0.7\r\n", "10.0.0.7\r\n" }, // a line end stays part of the address
    };

    for (const auto& [content, expected] : cases)
    {
        writeText (masterFolder().getChildFile ("IP.txt"), content);
        EXPECT_EQ (files.LoadFiles(), 1);
        EXPECT_EQ (data.deviceIp.get(), expected);
    }

    // An empty file and a directory in the file's place both return 0 and leave the address set
    // earlier untouched.
    data.SetIP ("unchanged");
    writeText (masterFolder().getChildFile ("IP.txt"), "");
    EXPECT_EQ (files.LoadFiles(), 0);

    masterFolder().getChildFile ("IP.txt").deleteFile();
    masterFolder().getChildFile ("IP.txt").createDirectory();
    EXPECT_EQ (files.LoadFiles(), 0);
    EXPECT_EQ (data.deviceIp.get(), "unchanged");
}

// The misspelt "Sice" still sets the size because fields are taken by position. "00" keeps the
// zero preset on, and the frame period is 1000 / 60 truncated to 16 ms.
TEST_F (SettingsFiles, LoadsPreferencesByPositionAndAppliesThem)
{
    writeText (masterFolder().getChildFile ("GuiSettings.txt"),
               "Sice = 0.3;\nKnob Resolution = 5;\nSerial = LRC-77;\nFPS = 60;\nZeroPreset = 00;\nMonoMode = 1;\n");

    EXPECT_EQ (files.LoadPellidoGuiSettings(), 1);
    EXPECT_FLOAT_EQ (data.sizeFactor, 0.3f);
    EXPECT_FLOAT_EQ (data.knobResolution, 5.0f);
    EXPECT_EQ (data.deviceSerial.get(), "LRC-77");
    EXPECT_TRUE (data.zeroPreset); // "00" is not "0"
    EXPECT_EQ (data.fps, 60);
    EXPECT_EQ (data.framePeriodMs, 16);
    EXPECT_TRUE (data.knobResolutionChanged.isRaised());

    // Written back as it now applies, the frame rate included, whether or not a window opens.
    const auto file = masterFolder().getChildFile ("GuiSettings.txt");
    // The write-back holds the normalised values, so "00" becomes ZeroPreset = 1.
    EXPECT_EQ (readText (file), "Size = 0.3;\nKnob Resolution = 5;\nSerial = LRC-77;\nFPS = 60;\nZeroPreset = 1;\nMonoMode = 0;\n");
    EXPECT_TRUE (data.FpsChanged());
    EXPECT_NE (readText (file).find ("FPS = 60;"), std::string::npos);
}

// A replacement gives the file a new identifier, so comparing identifiers before and after shows
// whether the load rewrote it. A file that is already normalised must keep its identifier, while
// one holding a clamped, missing or unreadable value is rewritten; "big" falls back to 0.1.
TEST_F (SettingsFiles, WritesThePreferencesBackOnlyWhenLoadingChangedThem)
{
    const struct
    {
        const char* name;
        const char* text;
        const char* afterLoad; // nullptr: the file stays as it was, not even rewritten
    } cases[] {
        { "a file as the plug-in writes it", "Size = 0.5;\nKnob Resolution = 40;\nSerial = LUM0001234;\nFPS = 25;\nZeroPreset = 0;\nMonoMode = 0;\n", nullptr },
        { "a number beyond its range", "Size = 0.5;\nKnob Resolution = 40;\nSerial = LUM0001234;\nFPS = 999;\nZeroPreset = 0;\nMonoMode = 0;\n", "Size = 0.5;\nKnob Resolution = 40;\nSerial = LUM0001234;\nFPS = 120;\nZeroPreset = 0;\nMonoMode = 0;\n" },
        { "values missing", "Size = 0.5;\n", "Size = 0.5;\nKnob Resolution = 0;\nSerial = ;\nFPS = 30;\nZeroPreset = 1;\nMonoMode = 0;\n" },
        { "a damaged value", "Size = big;\nKnob Resolution = 40;\nSerial = ;\nFPS = 25;\nZeroPreset = 1;\nMonoMode = 0;\n", "Size = 0.1;\nKnob Resolution = 40;\nSerial = ;\nFPS = 25;\nZeroPreset = 1;\nMonoMode = 0;\n" },
    };

    const auto file = masterFolder().getChildFile ("GuiSettings.txt");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeText (file, c.text);
        const auto before = file.getFileIdentifier();

        // Each case loads into a fresh GlobalData, so values left over from an earlier case cannot
        // decide what gets written back.
        GlobalData fresh { &design };
        fresh.isMaster = true;
        EXPECT_EQ (SafeAndLoad (&fresh, &design).LoadPellidoGuiSettings(), 1);

        // Read back before any window took the frame rate.
        EXPECT_EQ (readText (file), c.afterLoad != nullptr ? c.afterLoad : c.text);
        EXPECT_EQ (file.getFileIdentifier() == before, c.afterLoad == nullptr);
    }
}

TEST_F (SettingsFiles, ZeroPresetIsOffOnlyForExactlyZero)
{
    writeText (masterFolder().getChildFile ("GuiSettings.txt"), "Size = 0.1;\nKnob Resolution = 0;\nSerial = ;\nFPS = 30;\nZeroPreset = 0;\n");
    EXPECT_EQ (files.LoadPellidoGuiSettings(), 1);
    EXPECT_FALSE (data.zeroPreset);
}

// Damaged preferences never fail the load: size falls back to 0.1 and resolution to 0. A table fps
// of 0 means the rate stays at 30 and fpsChanged stays lowered; any other rate is clamped, and the
// frame period follows, e.g. 1000 / 120 = 8 ms.
TEST_F (SettingsFiles, SurvivesDamagedPreferencesAndKeepsOrClampsTheirValues)
{
    const struct
    {
        const char* name;
        const char* text;
        float size;
        float resolution;
        int fps; // 0: the rate stays as it was
    } cases[] {
        { "size not a number", "Size = big;\nKnob Resolution = x;\nSerial = ;\nFPS = fast;\nZeroPreset = 1;\n", 0.1f, 0.0f, 0 },
        { "value beyond its line", "Size 0.4;\nKnob Resolution 3;=\nSerial = ;\nFPS = 999;\n", 0.1f, 0.0f, 120 },
        { "no semicolons", "Size = 0.4\nFPS = 60\n", 0.1f, 0.0f, 0 },
        { "binary junk", "\x01\x02=;\xff;;=;", 0.1f, 0.0f, 0 },
        { "numbers beyond the window's ranges", "Size = 40;\nKnob Resolution = 123456;\nSerial = ;\nFPS = 999;\n", 5.0f, 1000.0f, 120 },
        { "numbers below them", "Size = -2;\nKnob Resolution = -9;\nSerial = ;\nFPS = 0;\n", 0.0f, 0.0f, 1 },
        { "a negative rate", "Size = 0.1;\nKnob Resolution = 0;\nSerial = ;\nFPS = -5;\n", 0.1f, 0.0f, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GlobalData fresh { &design };
        fresh.isMaster = true;
        SafeAndLoad loader { &fresh, &design };
        writeText (masterFolder().getChildFile ("GuiSettings.txt"), c.text);

        EXPECT_EQ (loader.LoadPellidoGuiSettings(), 1);
        EXPECT_FLOAT_EQ (fresh.sizeFactor, c.size);
        EXPECT_FLOAT_EQ (fresh.knobResolution, c.resolution);
        EXPECT_EQ (fresh.fps, c.fps == 0 ? 30 : c.fps);
        EXPECT_EQ (fresh.framePeriodMs, 1000 / (c.fps == 0 ? 30 : c.fps));
        EXPECT_EQ (fresh.fpsChanged.isRaised(), c.fps != 0);
    }
}

// An empty file and a directory in the file's place both return 1 and raise no change flag.
TEST_F (SettingsFiles, EmptyPreferencesChangeNothing)
{
    writeText (masterFolder().getChildFile ("GuiSettings.txt"), "");
    EXPECT_EQ (files.LoadPellidoGuiSettings(), 1);
    EXPECT_FALSE (data.knobResolutionChanged.isRaised());

    masterFolder().getChildFile ("GuiSettings.txt").deleteFile();
    masterFolder().getChildFile ("GuiSettings.txt").createDirectory();
    EXPECT_EQ (files.LoadPellidoGuiSettings(), 1);
}

// A file too large for settings, a FIFO with no writer and a link to an endless device must each
// be refused quickly. Nothing is taken from them, and each refusal logs one read error per file.
// The 100 MB file begins with valid settings, so its size alone gets it refused.
TEST_F (SettingsFiles, ReadsOnlyRegularFilesOfASettingsFilesSizeAndNeverWaits)
{
    const auto preferences = masterFolder().getChildFile ("GuiSettings.txt");
    const auto address = masterFolder().getChildFile ("IP.txt");
    const std::map<juce::File, std::string> texts { { preferences, "Size = 0.4;\nKnob Resolution = 2;\nSerial = LRC-9;\nFPS = 25;\n" },
                                                    { address, "10.0.0.7" } };

    const struct
    {
        const char* name;
        std::function<bool (const juce::File&, const std::string&)> make; // what stands in the file's place
        bool isFifo;
    } cases[]
    {
        { "a 100 MB file beginning with good settings", [] (const juce::File& file, const std::string& text)
          {
              writeText (file, text);
              juce::FileOutputStream stream (file);
              return stream.setPosition (100 * 1024 * 1024) && stream.writeByte (' '); },
          false },
#if ! defined(_WIN32) // FIFOs and links to devices are what Linux folders hold
            { "a FIFO", [] (const juce::File& file, const std::string&)
              { return makeFifo (file); },
              true },
            { "a link to an endless device", [] (const juce::File& file, const std::string&)
              { return juce::File ("/dev/zero").createSymbolicLink (file, false); },
              false },
#endif
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (const auto& [file, text] : texts)
        {
            file.deleteFile();
            ASSERT_TRUE (c.make (file, text));
        }

        // The log counts are taken before the attempts, so only this case's three errors per file
        // are compared afterwards.
        std::map<std::string, int> logged;
        for (const auto* name : { "GuiSettings.txt", "IP.txt" })
            logged[name] = countInLog ("LumoraRC", std::string ("113:::Error on read the file : ") + name + ":::");

        // The fastest of three tries: a busy machine may take the thread away once, the files never.
        auto fastest = std::chrono::steady_clock::duration::max();
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            std::vector<std::unique_ptr<FifoRescue>> rescues; // in vain unless a read waits for a writer
            for (const auto& [file, text] : texts)
                if (c.isFifo)
                    rescues.push_back (std::make_unique<FifoRescue> (file, std::chrono::seconds (1)));

            GlobalData fresh { &design };
            fresh.isMaster = true;
            SafeAndLoad loader { &fresh, &design };

            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ (loader.LoadPellidoGuiSettings(), 1);
            EXPECT_EQ (loader.LoadFiles(), 0);
            // Only the fastest attempt has to stay under 50 ms, since a single slow run can come
            // from scheduling.
            fastest = std::min (fastest, std::chrono::steady_clock::now() - start);

            // Nothing was taken from them, and nothing written over them.
            EXPECT_FLOAT_EQ (fresh.sizeFactor, 0.1f);
            EXPECT_FALSE (fresh.knobResolutionChanged.isRaised());
            EXPECT_TRUE (fresh.deviceIp.get().empty());
        }

        // Three attempts, each logging once per file, give the expected difference of 3.
        EXPECT_LT (fastest, std::chrono::milliseconds (50));
        for (const auto* name : { "GuiSettings.txt", "IP.txt" })
            EXPECT_EQ (countInLog ("LumoraRC", std::string ("113:::Error on read the file : ") + name + ":::") - logged[name], 3) << name;
    }
}

TEST_F (SettingsFiles, ReplacesAFileWholeAndLeavesNoTemporaryFileBehind)
{
    EXPECT_EQ (files.SafeFiles ("IP", "10.0.0.100"), 1);
    EXPECT_EQ (files.SafeFiles ("IP", "10.0.0.2"), 1);
    EXPECT_EQ (readText (masterFolder().getChildFile ("IP.txt")), "10.0.0.2");
    EXPECT_EQ (masterFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (masterFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// A writer thread rewrites the file without pause while 300 loads and 6000 plain reads run. None
// of them may find the file missing or with text other than the full expected text.
TEST_F (SettingsFiles, ReadersNeverSeeAMissingOrPartialFileWhileItIsRewritten)
{
    // Values whose text the reader's own rewrites during its load repeat byte for byte.
    data.SetSerial ("LUMORARC07");
    data.SetSize (0.5f);
    // written is the exact text every rewrite produces, so any difference a reader sees counts as
    // a partial file.
    const auto written = data.buildGuiSettingsText();

    // Another instance (or deliverable, or process) rewrites the preferences over and over.
    std::atomic<bool> done { false };
    std::thread writer ([&]
                        {
                            while (! done)
                            {
                                files.SafeFiles ("GuiSettings", written);
                                std::this_thread::yield(); // lets the reader's own writes in
                            } });

    const auto file = masterFolder().getChildFile ("GuiSettings.txt");
    int missing = 0, partial = 0;
    for (int i = 0; i < 300; ++i)
    {
        GlobalData reader { &design };
        reader.isMaster = true;
        reader.SetSerial ("LUMORARC07");
        SafeAndLoad readerFiles { &reader, &design };

        // A load that does not return 1 counts as a missing file; a loaded state that rebuilds to
        // different text counts as a partial one.
        if (readerFiles.LoadPellidoGuiSettings() != 1)
            ++missing;
        else if (reader.buildGuiSettingsText() != written)
            ++partial;

        // Plain reads in between, as another process's would be.
        for (int read = 0; read < 20; ++read)
        {
            if (! file.existsAsFile())
                ++missing;
            else if (readText (file) != written)
                ++partial;
        }
    }

    // The writer is stopped and joined before the final checks, so the last read sees a settled
    // file.
    done = true;
    writer.join();
    EXPECT_EQ (missing, 0);
    EXPECT_EQ (partial, 0);
    EXPECT_EQ (readText (file), written);
}

// A non-empty directory named GuiSettings.txt cannot be replaced, so SafeFiles returns -3 and logs
// a write error.
TEST_F (SettingsFiles, ReportsAFileThatCannotBeWritten)
{
    // Something is in the way that a rename cannot replace.
    writeText (masterFolder().getChildFile ("GuiSettings.txt/keep.txt"), "x");

    EXPECT_EQ (files.SafeFiles ("GuiSettings", "Size = 0.1;\n"), -3);
    EXPECT_NE (productLog().find ("113:::Error on write the file : GuiSettings.txt:::"), std::string::npos);
}

// Each case blocks one folder level with a plain file. The maker level gives -3 on load and -4 on
// save, while the instance level gives -5 for both, for master and slave alike.
TEST_F (SettingsFiles, ReportsAFolderLevelThatCannotBeCreated)
{
    // A file where a folder has to go: creating the folder fails although the user may write there.
    const struct
    {
        const char* name;
        const char* blocker;
        bool slave;
        int loadResult, saveResult;
        const char* loadLine;
        const char* saveLine;
    } cases[] {
        { "maker", "Quellmar", false, -3, -4, "103:::Fehler beim Erstellen des Firmen Ordners im APPData Ordner:::", "114:::Fehler beim Erstellen des Firmen Ordners im APPData Ordern:::" },
        { "master", "Quellmar/LumoraRC/1", false, -5, -5, "115:::Fehler beim Erstellen des Ger\xc3\xa4te Ordners im APPData Ordner:::", "115:::Fehler beim Erstellen des Ger\xc3\xa4te Ordners im APPData Ordner:::" },
        { "slave", "Quellmar/LumoraRC/3", true, -5, -5, "115:::Error on create the Slave Number : 3folder:::", "115:::Error on create the Slave Number : 3folder:::" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The tree is cleared before each case, so only that case's blocker is in the way.
        dataHome().getChildFile ("Quellmar").deleteRecursively();
        writeText (dataHome().getChildFile (c.blocker), "in the way");

        GlobalData record { &design };
        record.isMaster = ! c.slave;
        record.settingsFolderNumber = 3;
        SafeAndLoad loader { &record, &design };

        // Both loaders report the same code for the same blocked level.
        EXPECT_EQ (loader.LoadFiles(), c.loadResult);
        EXPECT_EQ (loader.LoadPellidoGuiSettings(), c.loadResult);
        EXPECT_EQ (loader.SafeFiles ("IP", "10.0.0.1"), c.saveResult);

        // The maker level blocks the log folder too; the other levels can be checked in the log.
        if (std::string (c.name) != "maker")
        {
            EXPECT_NE (productLog().find (c.loadLine), std::string::npos);
            EXPECT_NE (productLog().find (c.saveLine), std::string::npos);
        }
    }
}

// Outside Windows the test runs the calls as an unprivileged user where it can; otherwise it
// removes the write bits itself. An unwritable product folder makes all three calls return -2, and
// an unwritable data folder makes them return -1.
TEST_F (SettingsFiles, ToldApartFolderLevelsTheUserMayNotWriteTo)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows folders have no write bit for the framework's check to read";
#else
    productFolder().createDirectory();

    // The log file stays writable so that the refusal can be read back.
    const auto log = logFile (dataHome(), "LumoraRC");
    writeText (log, "");
    // The log is made writable for everyone so that the unprivileged user can still log the
    // refusal.
    chmod (log.getFullPathName().toRawUTF8(), 0666);

    {
        const ScopedUnprivilegedUser nobody;
        // When no user switch is possible, chmod 0555 makes the folder unwritable instead.
        if (! nobody.isActive())
            chmod (productFolder().getFullPathName().toRawUTF8(), 0555);

        EXPECT_EQ (files.LoadFiles(), -2);
        EXPECT_EQ (files.SafeFiles ("IP", "10.0.0.1"), -2);

        makeSlave (4);
        EXPECT_EQ (files.LoadPellidoGuiSettings(), -2);
    }

    // Write access is restored before the log is read and before the tree is deleted below.
    chmod (productFolder().getFullPathName().toRawUTF8(), 0755);
    const auto text = productLog();
    EXPECT_NE (text.find ("112:::Keine Zugriffsrechte f\xc3\xbcr das Erstellen des Ger\xc3\xa4te Ordners im APPData Ordner:::"), std::string::npos);
    EXPECT_NE (text.find ("112:::No Access rights to create the Slave Number : 4folder:::"), std::string::npos);

    dataHome().getChildFile ("Quellmar").deleteRecursively();
    {
        const ScopedUnprivilegedUser nobody;
        if (! nobody.isActive())
            chmod (dataHome().getFullPathName().toRawUTF8(), 0555);

        EXPECT_EQ (files.LoadFiles(), -1);
        EXPECT_EQ (files.SafeFiles ("IP", "10.0.0.1"), -1);
    }
    chmod (dataHome().getFullPathName().toRawUTF8(), 0755);
#endif
}

// Without an application data folder all three calls return 1 but do nothing: no address is loaded
// and no folder is created.
TEST_F (SettingsFiles, DoNothingWithoutAnApplicationDataFolder)
{
    {
        const ScopedMissingApplicationDataFolder noFolder;

        EXPECT_EQ (files.SafeFiles ("IP", "10.0.0.1"), 1);
        EXPECT_EQ (files.LoadFiles(), 1);
        EXPECT_EQ (files.LoadPellidoGuiSettings(), 1);
        EXPECT_TRUE (data.deviceIp.get().empty());
    }

    EXPECT_FALSE (dataHome().getChildFile ("Quellmar").exists());
}
