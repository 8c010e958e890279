/*
 * Exercises how the plugin processor saves and restores its state for a host, and how it loads and
 * saves preset files. Each test gets a fresh LumoraRCProcessor whose overwrite question is a
 * RecordedQuestion, so a test can check which preset was asked about and answer later through the
 * stored callback. State goes in as XML wrapped in JUCE's binary form, or as files written under
 * the processor's preset root. Requests set on GlobalData take effect only when a test calls
 * tick(). Message boxes are caught by the ScreenRecorder and read back through toldMessages().
 */
#include "Globale module/PresetPage/PresetFolder.h"
#include "Source/PluginProcessor.h"
#include "platform/Files.h"
#include "support/FlushRecorder.h"
#include "support/MessagePump.h"
#include "support/ScreenRecorder.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <tuple>

// JUCE marks the legacy setParameter and getParameter calls used below as deprecated; these
// warnings stay silenced until the matching end macro at the bottom of the file.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

using namespace lumora::test;

namespace
{
/** Stands in for the box: remembers the question and lets the test answer it. */
struct RecordedQuestion : public PresetOverwriteQuestion
{
    // Records the file and keeps only the latest callback, so a second question overwrites an
    // unanswered one; tests answer or clear pending before a save that may ask again.
    void ask (const juce::File& preset, std::function<void (int)> answer) override
    {
        asked.push_back (preset);
        pending = std::move (answer);
    }

    // Grows by one entry for each question and is never emptied here; tests clear it themselves
    // between cases.
    std::vector<juce::File> asked;
    // Calling the stored function does not empty it, so tests that must not answer twice swap it
    // out with std::exchange first.
    std::function<void (int)> pending;
};

struct ProcessorFixture : public ::testing::Test
{
    // The raw pointer is taken before ownership moves into the processor, so it is valid only
    // while processor lives.
    ProcessorFixture()
    {
        auto recorded = std::make_unique<RecordedQuestion>();
        question = recorded.get();
        processor->setPresetOverwriteQuestion (std::move (recorded));
    }

    // Wraps the parsed XML in JUCE's binary block, the form setStateInformation takes; the text
    // must parse, because the parse result is dereferenced without a check.
    juce::MemoryBlock stateOf (const juce::String& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::XmlDocument::parse (xml), block);
        return block;
    }

    void restore (const juce::String& xml)
    {
        const auto block = stateOf (xml);
        processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    // Returns the knob as float so tests can compare it with EXPECT_FLOAT_EQ against float
    // literals.
    float knob (int index) const { return static_cast<float> (processor->getKnob (index)->getValue()); }
    GlobalData& data() const { return *processor->getGlobalData(); }
    // The name may contain a subfolder, such as "Drums/Kick.fxb", which resolves below the preset
    // root.
    juce::File presetFile (const char* name) const { return processor->getPresetRoot().getChildFile (name); }

    /** The processor's messages about presets, in the order they were shown. */
    juce::StringArray toldMessages() const
    {
        juce::StringArray messages;
        for (const auto& box : screen.boxes)
        {
            // Every recorded box must belong to this instance's window, so a message shown for
            // another owner fails the test here.
            EXPECT_EQ (box.owner, InstanceWindows::idOf (&data()));
            messages.add (box.options.getMessage());
        }
        return messages;
    }

    // Declared before processor, so the recorder is built before the processor and destroyed after
    // it, and it catches boxes shown during either.
    ScreenRecorder screen; // message boxes cannot be shown without a display
    std::unique_ptr<LumoraRCProcessor> processor = std::make_unique<LumoraRCProcessor>();
    RecordedQuestion* question = nullptr;
};

// Builds a state document with one KnobN child for each value, numbered from 0, and appends extra
// verbatim before the closing tag; for example, {"0.5", "0.25"} gives
// <Root><Knob0>0.5</Knob0><Knob1>0.25</Knob1></Root>. Knobs without a value are simply absent.
juce::String knobsXml (std::initializer_list<const char*> values, const juce::String& extra = {})
{
    juce::String xml ("<Root>");
    int index = 0;
    for (const auto* value : values)
    {
        xml << "<Knob" << index << ">" << value << "</Knob" << index << ">";
        ++index;
    }
    return xml + extra + "</Root>";
}
}

LUMORA_THREADED_SUITE (ProcessorFixture);

// Knob i is set to 0.1 * (i + 1), so knob 2 holds 0.3, which is the text expected under Knob2. A
// second processor then restores the block and must show the same knobs and switches.
TEST_F (ProcessorFixture, SavesAndRestoresKnobsAndSwitchesThroughTheHost)
{
    for (int i = 0; i < 9; ++i)
        processor->getKnob (i)->setValue (0.1 * (i + 1), juce::dontSendNotification);
    data().hz60 = 1;
    data().bypass = 1;
    data().deactivated = true;

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    const auto document = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getChildByName ("Knob2")->getAllSubText(), "0.3");
    EXPECT_EQ (document->getChildByName ("Deactivate")->getAllSubText(), "1");

    // A separate processor proves that the block alone carries the state, with nothing shared
    // through the first instance.
    LumoraRCProcessor other;
    other.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR (other.getKnob (i)->getValue(), 0.1 * (i + 1), 1e-6) << i;

    auto& otherData = *other.getGlobalData();
    EXPECT_EQ (otherData.hz60, 1);
    EXPECT_EQ (otherData.bypass, 1);
    // hz120 was never set, so it must stay 0, while the restored hz60 also raises its change flag.
    EXPECT_EQ (otherData.hz120, 0);
    EXPECT_TRUE (otherData.hz60Changed.isRaised());
    EXPECT_TRUE (otherData.deactivated);
    EXPECT_EQ (other.getDeactivateButton()->GetState(), 1);
    EXPECT_TRUE (other.isStatePending());

    // Knobs 6..8 reach the host through the legacy parameters, which also fill the mailbox; the
    // knob already holds the value, so no host change stays pending to move it again.
    EXPECT_FLOAT_EQ (otherData.parameterValues[7], 0.8f);
    EXPECT_FALSE (otherData.parameterChanged[7].isRaised());
}

// Saves knob 2 at 0.3 and knob 4 at 0.5 with hz120 and deactivate on, then changes all of them. It
// expects a host thread's restore to answer getParameter and getStateInformation at once from the
// restored values, while the knobs themselves move only at the next tick.
TEST_F (ProcessorFixture, AnswersStateCallsFromAHostThreadWithoutWaitingForTheMessageThread)
{
    for (int i = 0; i < 9; ++i)
        processor->getKnob (i)->setValue (0.1 * (i + 1), juce::dontSendNotification);
    data().hz120 = 1;
    data().deactivated = true;
    processor->getDeactivateButton()->SetState (1);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    processor->getKnob (2)->setValue (0.7, juce::dontSendNotification);
    processor->setParameter (4, 0.9f); // a host change that has not reached the knob yet
    data().hz120 = 0;
    data().deactivated = false;
    processor->getDeactivateButton()->SetState (0);
    // This pass applies the changes made above, so the saved block is the only source of 0.3, 0.5
    // and the switches afterwards.
    processor->tick();

    // The test's thread is the message thread and runs no loop while the host's thread calls, as
    // a host's message thread that waits for a lock the calling thread holds.
    auto hostCalls = std::async (std::launch::async, [this, &saved]
                                 {
                                     processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
                                     juce::MemoryBlock again;
                                     processor->getStateInformation (again);
                                     return std::tuple { processor->getParameter (2), processor->getParameter (4), again }; });

    // If the host thread blocks, messages are pumped for up to 30 seconds so the call can finish;
    // the future returned by std::async waits for its task in its destructor, which would
    // otherwise hang the test.
    const bool answered = hostCalls.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    if (! answered) // let a call that waits for the message thread through, so that the test ends
        pumpMessagesUntil ([&]
                           { return hostCalls.wait_for (std::chrono::seconds (0)) == std::future_status::ready; },
                           std::chrono::seconds (30));
    // The assertion comes after the pumping, so a blocked call is reported as a failure instead of
    // hanging the program.
    ASSERT_TRUE (answered);

    const auto [knob2, knob4, again] = hostCalls.get();
    EXPECT_FLOAT_EQ (knob2, 0.3f);
    EXPECT_FLOAT_EQ (knob4, 0.5f);
    // The second save must be byte for byte the block restored, even though the knobs have not yet
    // taken those values.
    EXPECT_TRUE (again == saved);
    EXPECT_EQ (data().hz120, 1);
    EXPECT_TRUE (data().deactivated);

    // The knobs and switches take the restored values on the message thread's next pass.
    EXPECT_FLOAT_EQ (knob (2), 0.7f);
    processor->tick();
    EXPECT_FLOAT_EQ (knob (2), 0.3f);
    EXPECT_FLOAT_EQ (knob (4), 0.5f);
    EXPECT_EQ (processor->getDeactivateButton()->GetState(), 1);
}

// The first restore relies on the processor starting with zeroPreset set, so an all-zero block is
// dropped: nothing is pending and knob 0 keeps 0.5. With the flag cleared, the same block is
// applied; with it set again, a block with some non-zero knobs is still applied.
TEST_F (ProcessorFixture, IgnoresAnEmptyHostPresetOnlyWhileAskedTo)
{
    const auto allZero = knobsXml ({ "0", "0", "0", "0", "0", "0", "0", "0", "0" });
    processor->getKnob (0)->setValue (0.5, juce::dontSendNotification);

    restore (allZero);
    EXPECT_FALSE (processor->isStatePending());
    EXPECT_FLOAT_EQ (knob (0), 0.5f);

    data().zeroPreset = false;
    restore (allZero);
    EXPECT_TRUE (processor->isStatePending());
    EXPECT_FLOAT_EQ (knob (0), 0.0f);

    data().zeroPreset = true;
    restore (knobsXml ({ "0", "0", "0", "0", "0", "0.5", "0.5", "0.5", "0.5" }));
    EXPECT_TRUE (processor->isStatePending());
    EXPECT_FLOAT_EQ (knob (5), 0.5f);
}

// Each row gives the text restored into knob 2, the value the knob should end with, and whether a
// state is then reported pending. Readable in-range text and "nan" count as pending. Out-of-range
// text is clamped to 0 or 1 without counting as pending. Unreadable or empty text leaves the knob
// at 0.7.
TEST_F (ProcessorFixture, AppliesStrangeKnobValuesSafelyAndHoldsBackTheirUpload)
{
    const struct
    {
        const char* text;
        float expected;
        bool pending;
    } cases[] {
        { "0.25", 0.25f, true },
        { "nan", 0.0f, true },
        { "13", 1.0f, false },
        { "-1", 0.0f, false },
        { "abc", 0.7f, false },
        { "", 0.7f, false },
        { "inf", 1.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Knob 2 is reset to 0.7 each round, so a row that applies nothing shows 0.7 rather than
        // the previous row's result.
        processor->getKnob (2)->setValue (0.7, juce::dontSendNotification);
        restore (knobsXml ({ "0.5", "0.5", c.text }));
        EXPECT_FLOAT_EQ (knob (2), c.expected);
        EXPECT_EQ (processor->isStatePending(), c.pending);
        // Whatever the text, the value reported to the host must be a finite number.
        EXPECT_TRUE (std::isfinite (processor->getParameter (2)));
    }
}

// A state whose Deactivate is 0 must not switch deactivation off. A block that is not JUCE binary
// XML, a null pointer with size 0, and a three-byte cut of the garbage must all leave knob 0 at
// 0.4.
TEST_F (ProcessorFixture, KeepsDeactivateOnWhenAStateSaysZeroAndRefusesForeignData)
{
    data().deactivated = true;
    restore (knobsXml ({ "0.5" }, "<Deactivate>0</Deactivate>"));
    EXPECT_TRUE (data().deactivated);

    processor->getKnob (0)->setValue (0.4, juce::dontSendNotification);
    const char garbage[] = "not a state block";
    processor->setStateInformation (garbage, sizeof (garbage));
    EXPECT_TRUE (processor->isStatePending());
    EXPECT_FLOAT_EQ (knob (0), 0.4f);

    processor->setStateInformation (nullptr, 0);
    processor->setStateInformation (garbage, 3);
    EXPECT_FLOAT_EQ (knob (0), 0.4f);
}

// The file starts with an XML declaration followed by blank CRLF lines and includes an AutoGain
// child; the knobs and Hz120 must still load, and Deactivate must be ignored. Each unreadable file
// afterwards must leave knob 0 at the 0.5 just loaded.
TEST_F (ProcessorFixture, LoadsPresetFilesWithSwitchesAndUnknownChildren)
{
    const auto preset = presetFile ("Drums/Kick.fxb");
    writeText (preset, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                       "<Root><Knob0>0.5</Knob0><Knob1>0.25</Knob1><Hz120>1</Hz120><AutoGain>1</AutoGain>"
                       "<Deactivate>1</Deactivate></Root>");

    // The path is stored before the request flag is raised, and the tick both reads the flag and
    // loads the file it names.
    data().presetLoadPath.set (preset.getFullPathName().toStdString());
    data().loadPresetRequest.raise();
    processor->tick();

    EXPECT_FLOAT_EQ (knob (0), 0.5f);
    EXPECT_FLOAT_EQ (knob (1), 0.25f);
    EXPECT_EQ (data().hz120, 1);
    EXPECT_TRUE (data().hz120Changed.isRaised());
    EXPECT_FALSE (data().deactivated); // presets never carry Deactivate

    const std::pair<const char*, const char*> unreadable[] {
        { "no-root.fxb", "<Preset><Knob0>0.9</Knob0></Preset>" },
        { "one-char.fxb", "<" },
        { "broken.fxb", "<Root><Knob0>0.9</Knob0>" },
    };
    for (auto [name, text] : unreadable)
    {
        writeText (presetFile (name), text);
        processor->loadPresetFile (presetFile (name).getFullPathName().toStdString());
        EXPECT_FLOAT_EQ (knob (0), 0.5f) << name;
    }
}

// Each case puts something where the page listed a preset that must not be read to its end or
// waited on. Each load must finish in under 50 ms, leave knob 0 at 0.4, and show one message per
// try, so three in all.
TEST_F (ProcessorFixture, RefusesWhatIsNoPresetWithoutWaitingAndSaysSo)
{
    const std::string preset ("<Root><Knob0>0.9</Knob0></Root>");
    const auto elsewhere = processor->getPresetRoot().getParentDirectory();

    const struct
    {
        const char* name;
        std::function<juce::File()> make; // what stands where the page listed a preset
        bool isFifo;
    } cases[]
    {
        { "a 100 MB file beginning with a preset", [&]
          {
              const auto huge = presetFile ("Huge.fxb");
              writeText (huge, preset);
              juce::FileOutputStream stream (huge);
              // Seeking to 100 * 1024 * 1024 = 104857600 and writing one byte grows the file to
              // 104857601 bytes behind the short preset text; an empty File signals that setup
              // failed.
              return stream.setPosition (100 * 1024 * 1024) && stream.writeByte (' ') ? huge : juce::File(); },
          false },
#if ! defined(_WIN32) // FIFOs and links are what Linux folders hold
            { "a FIFO", [&]
              {
              const auto pipe = presetFile ("Pipe.fxb");
              pipe.getParentDirectory().createDirectory();
              return makeFifo (pipe) ? pipe : juce::File(); },
              true },
            { "a link to a FIFO, swapped in after the listing", [&]
              {
              const auto listed = presetFile ("Swapped.fxb");
              writeText (listed, preset);
              const auto pipe = elsewhere.getChildFile ("pipe");
              // The listed file first holds a real preset, then is deleted and recreated as a
              // symbolic link pointing to a FIFO outside the preset root.
              return makeFifo (pipe) && listed.deleteFile() && pipe.createSymbolicLink (listed, false) ? listed : juce::File(); },
              true },
#endif
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = c.make();
        // An empty File from make means the case could not be built on this machine, and the test
        // stops there.
        ASSERT_NE (file, juce::File());
        processor->getKnob (0)->setValue (0.4, juce::dontSendNotification);
        // Boxes are cleared for each case, so the count of three covers only this case's tries.
        screen.boxes.clear();

        // The fastest of three tries: a busy machine may take the thread away once, the file never.
        auto fastest = std::chrono::steady_clock::duration::max();
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            std::optional<FifoRescue> rescue; // in vain unless the read waits for a writer
            if (c.isFifo)
                rescue.emplace (file, std::chrono::seconds (1));
            const auto start = std::chrono::steady_clock::now();
            processor->loadPresetFile (file.getFullPathName().toStdString());
            // Only the shortest of the three durations is checked, so one slow scheduling pass
            // does not fail the test.
            fastest = std::min (fastest, std::chrono::steady_clock::now() - start);
        }

        EXPECT_LT (fastest, std::chrono::milliseconds (50));
        EXPECT_FLOAT_EQ (knob (0), 0.4f);
        const auto told = toldMessages();
        EXPECT_EQ (told.size(), 3);
        EXPECT_TRUE (told[0].contains (file.getFileName())) << told[0];
        // The first message names the file and ends with the fixed sentence telling the user that
        // nothing was loaded.
        EXPECT_TRUE (told[0].endsWith ("Nothing was loaded.")) << told[0];
    }
}

// A symbolic link inside the preset root that points to a file outside the root is loaded like a
// plain preset and shows no message, unlike the "../" path refused in a later test.
TEST_F (ProcessorFixture, LoadsAPresetBehindALink)
{
#if defined(_WIN32)
    GTEST_SKIP() << "links are what Linux folders hold here";
#else
    const auto shared = processor->getPresetRoot().getParentDirectory().getChildFile ("Shared/Warm.fxb");
    writeText (shared, "<Root><Knob0>0.9</Knob0></Root>");
    const auto link = presetFile ("Warm.fxb");
    link.getParentDirectory().createDirectory();
    ASSERT_TRUE (shared.createSymbolicLink (link, false));

    processor->loadPresetFile (link.getFullPathName().toStdString());
    EXPECT_FLOAT_EQ (knob (0), 0.9f);
    EXPECT_TRUE (screen.boxes.empty());
#endif
}

// Each fixture is fed twice, once as a host's state block and once as a preset file, and both
// routes must give the same knob 0: either 0.25 from the readable part or the untouched 0.4.
TEST_F (ProcessorFixture, ReadsOutsideTextSafelyWhereTheXmlReaderWouldNot)
{
    const juce::File fixtures (LUMORA_FIXTURES_DIR);
    const struct
    {
        const char* fixture;
        float knob0; // 0.4: nothing was applied
    } cases[] {
        { "knob-value-with-a-cut-character", 0.25f }, // the rest of the text stays readable
        { "ends-in-a-cut-character", 0.4f }, // the text ends inside a character: no document
        { "processing-instruction-inside", 0.4f }, // the framework's reader would never return
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fixture);

        // A host's state block, as a VST2 host hands it over.
        processor->getKnob (0)->setValue (0.4, juce::dontSendNotification);
        juce::MemoryBlock block;
        // The fixture's bytes are handed over unchanged, exactly as read from the .bin file.
        ASSERT_TRUE (fixtures.getChildFile ("host-state").getChildFile (juce::String (c.fixture) + ".bin").loadFileAsData (block));
        processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_FLOAT_EQ (knob (0), c.knob0);

        // The same text in a preset file.
        processor->getKnob (0)->setValue (0.4, juce::dontSendNotification);
        const auto preset = presetFile ("cut.fxb");
        preset.getParentDirectory().createDirectory();
        ASSERT_TRUE (fixtures.getChildFile ("presets").getChildFile (juce::String (c.fixture) + ".fxb").copyFileTo (preset));
        processor->loadPresetFile (preset.getFullPathName().toStdString());
        EXPECT_FLOAT_EQ (knob (0), c.knob0);
    }
}

// A path that climbs out of the root through "../" must not load: knob 0 keeps the 0.0 it has in a
// fresh processor. A save name that climbs two folders up must neither create the file nor raise
// presetSaved.
TEST_F (ProcessorFixture, NeverReadsOrWritesPresetsOutsideThePresetFolder)
{
    const auto outside = processor->getPresetRoot().getParentDirectory().getChildFile ("outside.fxb");
    writeText (outside, "<Root><Knob0>0.9</Knob0></Root>");

    processor->loadPresetFile (processor->getPresetRoot().getFullPathName().toStdString() + "/../outside.fxb");
    EXPECT_FLOAT_EQ (knob (0), 0.0f);

    data().SetPresetSaveName (processor->getPresetRoot().getFullPathName() + "/../../escape.fxb");
    processor->tick();
    EXPECT_FALSE (processor->getPresetRoot().getParentDirectory().getParentDirectory().getChildFile ("escape.fxb").exists());
    EXPECT_FALSE (data().presetSaved.isRaised());
}

// Each row says whether a save to that path is accepted on Linux and on Windows. An accepted save
// raises presetSaved, shows no box and writes the knob. A refused save shows exactly one box. The
// final listing of the root then proves that nothing else was created there.
TEST_F (ProcessorFixture, SavesOnlyUnderOnePlainNameInsideThePresetFolderAndSaysWhyNot)
{
    const auto root = processor->getPresetRoot();
    const auto inRoot = [&root] (const char* name)
    { return root.getFullPathName() + juce::File::getSeparatorString() + name; };

    const struct
    {
        juce::String path;
        bool onLinux, onWindows;
    } cases[] {
        { inRoot ("~old.fxb"), true, true },
        { inRoot ("C:x.fxb"), true, false }, // on Windows the stream "x.fxb" of a file "C"
        { inRoot ("NUL.fxb"), true, false }, // on Windows the device
        { inRoot (".Lead.fxb.new-1a2b"), false, false }, // a save's temporary file, hidden and cleared
        { inRoot ("../../escape.fxb"), false, false },
        { "~old.fxb", false, false }, // no folder at all
    };

    processor->getKnob (0)->setValue (0.5, juce::dontSendNotification);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
#if defined(_WIN32)
        const bool accepted = c.onWindows;
#else
        const bool accepted = c.onLinux;
#endif
        screen.boxes.clear();
        data().SetPresetSaveName (c.path);
        processor->tick();

        EXPECT_EQ (data().presetSaved.take(), accepted);
        EXPECT_EQ (toldMessages().size(), accepted ? 0 : 1);
        if (accepted)
        {
            EXPECT_NE (readText (juce::File (c.path)).find ("<Knob0>0.5</Knob0>"), std::string::npos);
        }
    }

    // Only the accepted presets were written, each where it was asked for.
    juce::StringArray written;
    for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findFilesAndDirectories))
        written.add (entry.getFile().getFileName());
    // A case-sensitive sort puts "C", "N" and "~" in character-code order, which gives the
    // expected "C:x.fxb|NUL.fxb|~old.fxb" on Linux.
    written.sort (false);
#if defined(_WIN32)
    EXPECT_EQ (written.joinIntoString ("|"), "~old.fxb");
#else
    EXPECT_EQ (written.joinIntoString ("|"), "C:x.fxb|NUL.fxb|~old.fxb");
#endif
    EXPECT_FALSE (root.getParentDirectory().getParentDirectory().getChildFile ("escape.fxb").exists());
}

// A first save writes a new file without asking and writes no Hz60 child. A second save asks, and
// answering 0 leaves the file as it was. The third save's answer of 1 comes after the save name
// and the knob have changed, and it must write the knob's latest value to the file that was asked
// about.
TEST_F (ProcessorFixture, SavesANewPresetAndAsksBeforeReplacingOne)
{
    const auto preset = presetFile ("Warm.fxb");
    processor->getKnob (0)->setValue (0.5, juce::dontSendNotification);

    data().SetPresetSaveName (preset.getFullPathName());
    processor->tick();
    EXPECT_TRUE (data().presetSaved.take());
    EXPECT_TRUE (question->asked.empty());
    EXPECT_NE (readText (preset).find ("<Knob0>0.5</Knob0>"), std::string::npos);
    EXPECT_EQ (readText (preset).find ("Hz60"), std::string::npos);

    // Saving again asks; the file changes, and the page lists it again, only with "Ok".
    processor->getKnob (0)->setValue (0.75, juce::dontSendNotification);
    data().SetPresetSaveName (preset.getFullPathName());
    processor->tick();
    ASSERT_EQ (question->asked.size(), 1u);
    EXPECT_EQ (question->asked.front(), preset);
    EXPECT_FALSE (data().presetSaved.isRaised());

    // Answering 0 declines: the old text stays and presetSaved stays down.
    question->pending (0);
    EXPECT_NE (readText (preset).find ("<Knob0>0.5</Knob0>"), std::string::npos);
    EXPECT_FALSE (data().presetSaved.isRaised());

    // "Ok" writes the values of the moment, to the file the user was asked about.
    data().SetPresetSaveName (preset.getFullPathName());
    processor->tick();
    // This new name must not redirect the pending overwrite, which still targets Warm.fxb.
    data().SetPresetSaveName (presetFile ("Other.fxb").getFullPathName());
    processor->getKnob (0)->setValue (0.9, juce::dontSendNotification);
    EXPECT_FALSE (data().presetSaved.isRaised());
    question->pending (1);
    EXPECT_NE (readText (preset).find ("<Knob0>0.9</Knob0>"), std::string::npos);
    EXPECT_TRUE (data().presetSaved.take());
    EXPECT_EQ (toldMessages().size(), 0);
}

// Each name is saved twice, so only the second save asks, and that question is answered 1. Both
// saves must succeed and show no box.
TEST_F (ProcessorFixture, SavesAndReplacesPresetsWhoseNamesAreAsLongAsTheFolderTakes)
{
    // 244 bytes each: the temporary file of a save must not need a longer name than the preset.
    const juce::String names[] {
        // 80 characters of 3 bytes each plus ".fxb" make 240 + 4 = 244 bytes, and the second name
        // makes 120 * 2 + 4 = 244 bytes as well.
        juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x9f\xb3"), 80) + ".fxb", // 80 CJK characters
        juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 120) + ".fxb", // 120 accented letters
    };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto preset = processor->getPresetRoot().getChildFile (name);
        screen.boxes.clear();

        for (const float value : { 0.25f, 0.5f })
        {
            processor->getKnob (0)->setValue (value, juce::dontSendNotification);
            data().SetPresetSaveName (preset.getFullPathName());
            processor->tick();
            // The callback is swapped out before it is called, so a later round does not find an
            // already answered question still pending.
            if (question->pending)
                std::exchange (question->pending, {}) (1);

            EXPECT_TRUE (data().presetSaved.take());
            EXPECT_NE (readText (preset).find ("<Knob0>" + juce::String (value).toStdString() + "</Knob0>"), std::string::npos);
        }
        EXPECT_EQ (question->asked.size(), 1u);
        question->asked.clear();
        EXPECT_EQ (toldMessages().joinIntoString ("|"), "");
    }
}

// For a new name and for an existing one, leftovers under two temporary names must never be listed
// by PresetFolder, the preset is listed only when it existed, and the next save of that name must
// remove both leftovers.
TEST_F (ProcessorFixture, NeverListsWhatACutShortSaveLeftAndClearsItAtTheNextSaveOfThatName)
{
    const struct
    {
        const char* name;
        bool existed;
    } cases[] { { "New.fxb", false }, { "Warm.fxb", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto preset = presetFile (c.name);
        if (c.existed)
            writeText (preset, "<Root><Knob0>0.25</Knob0></Root>");

        // The host went down in the middle of saving this preset, some minutes ago: with today's
        // temporary name, and with the one earlier versions gave, after the preset.
        const juce::File leftovers[] { preset.getSiblingFile (".new-3fa9c2e1d0b4a5c6"),
                                       preset.getSiblingFile ("." + preset.getFileName() + ".new-3fa9c2e1d0b4") };
        for (const auto& leftover : leftovers)
        {
            // The leftovers hold a cut-off document, like a save interrupted partway through.
            writeText (leftover, "<Root><Kno");
            // Both are dated five minutes back, matching the scenario described above.
            ASSERT_TRUE (leftover.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5)));
        }

        juce::StringArray listed;
        for (const auto& entry : PresetFolder::listEntries (preset.getParentDirectory()))
            listed.add (entry.name);
        for (const auto& leftover : leftovers)
            EXPECT_FALSE (listed.contains (leftover.getFileName())) << listed.joinIntoString ("|");
        EXPECT_EQ (listed.contains (c.name), c.existed);

        processor->getKnob (0)->setValue (0.5, juce::dontSendNotification);
        data().SetPresetSaveName (preset.getFullPathName());
        processor->tick();
        if (c.existed)
        {
            // The existing preset makes the save ask first, and the write happens only once it is
            // answered 1.
            ASSERT_TRUE (question->pending);
            question->pending (1);
        }

        EXPECT_NE (readText (preset).find ("<Knob0>0.5</Knob0>"), std::string::npos);
        for (const auto& leftover : leftovers)
            EXPECT_FALSE (leftover.exists()) << leftover.getFileName();
    }
}

// Rewriting the GUI settings must flush nothing. A preset save must flush exactly two paths: first
// a temporary-named file in the preset's folder, then the folder itself. This holds both for a new
// preset and for a confirmed replacement.
TEST_F (ProcessorFixture, FlushesAPresetToTheDiskBeforeItTakesItsNameButNotTheSettings)
{
    if (! FlushRecorder::canRecord())
        GTEST_SKIP() << "the test program can see the flushes on Linux only";

    const auto preset = presetFile ("Warm.fxb");
    const auto flushedPreset = [&preset] (const FlushRecorder& flushes)
    {
        // The text under its temporary name, that is before the rename, then the folder.
        const auto flushed = flushes.flushedPaths();
        return flushed.size() == 2 && juce::File (flushed[0]).getParentDirectory() == preset.getParentDirectory()
               && platform::isTemporaryFileName (juce::File (flushed[0]).getFileName()) && juce::File (flushed[1]) == preset.getParentDirectory();
    };

    {
        const FlushRecorder flushes;
        data().SetSize (0.2f); // rewrites "GuiSettings.txt"
        // The recorder's scope ends here, so the flushes of the later save are not counted against
        // the settings write.
        EXPECT_EQ (flushes.flushedPaths().joinIntoString ("|"), "");
    }

    {
        const FlushRecorder flushes;
        data().SetPresetSaveName (preset.getFullPathName());
        processor->tick();
        ASSERT_TRUE (data().presetSaved.take());
        EXPECT_TRUE (flushedPreset (flushes)) << flushes.flushedPaths().joinIntoString ("|");
    }

    // The same when the user agrees to replace it.
    data().SetPresetSaveName (preset.getFullPathName());
    processor->tick();
    ASSERT_TRUE (question->pending);
    // The recorder is created after the question is asked, so it sees only the flushes caused by
    // answering 1.
    const FlushRecorder flushes;
    question->pending (1);
    EXPECT_TRUE (flushedPreset (flushes)) << flushes.flushedPaths().joinIntoString ("|");
}

// A copy of the callback is kept, the processor is destroyed, and the late answer of 1 must leave
// the file's "old" text untouched.
TEST_F (ProcessorFixture, DropsAnOverwriteAnswerThatArrivesAfterTheProcessorIsGone)
{
    const auto preset = presetFile ("Late.fxb");
    writeText (preset, "old");

    data().SetPresetSaveName (preset.getFullPathName());
    processor->tick();
    auto answer = question->pending;
    ASSERT_TRUE (answer);

    processor.reset();
    answer (1);
    EXPECT_EQ (readText (preset), "old");
}

namespace
{
/** A folder the test program may not write to: as root under the user id of nobody, else by its rights. */
struct ReadOnlyFolder
{
    // The folder's write rights are changed only when nobody is not active, and the destructor
    // restores them under the same condition.
    explicit ReadOnlyFolder (const juce::File& folderToProtect)
        : folder (folderToProtect)
    {
        if (! nobody.isActive())
            folder.setReadOnly (true);
    }

    ~ReadOnlyFolder()
    {
        if (! nobody.isActive())
            folder.setReadOnly (false);
    }

    juce::File folder;
    // Declared after folder, so it is destroyed first, before the folder's rights are restored.
    ScopedUnprivilegedUser nobody;
};
}

// Each case blocks the save of Lead.fxb in its own "Case N" folder. The case expects a question
// only when replacing, one box starting with its text, "stays as it was" only when replacing, and
// the old file left as it was. No stray file may remain beside it.
TEST_F (ProcessorFixture, TellsWhyAPresetWasNotSavedAndKeepsTheOneOfThatName)
{
    const struct
    {
        const char* name;
        bool replacing; // a preset of that name is there, and the user agrees to replace it
        // The returned pointer keeps the blocking setup alive for the inner scope; a null result
        // means the setup failed.
        std::function<std::shared_ptr<void> (const juce::File& folder)> block; // nullptr: not on this system
        const char* told;
    } cases[]
    {
        { "a folder has the name", false, [] (const juce::File& folder)
          { writeText (folder.getChildFile ("Lead.fxb/inside.txt"), "x"); return std::make_shared<int>(); },
          "The preset was not saved: there is already a folder named \"Lead.fxb\" in " },
#if ! defined(_WIN32) // Windows folders have no write bit, and the test cannot fill a disk there
            { "a read-only folder", false, [] (const juce::File& folder)
              { return std::make_shared<ReadOnlyFolder> (folder); },
              "The preset was not saved: \"Lead.fxb\" could not be written into " },
            { "a read-only folder, replacing", true, [] (const juce::File& folder)
              { return std::make_shared<ReadOnlyFolder> (folder); },
              "The preset was not saved: \"Lead.fxb\" could not be written into " },
            { "a full disk", false, [] (const juce::File& folder) -> std::shared_ptr<void>
              {
              auto disk = std::make_shared<ScopedSmallDisk> (folder);
              // If the disk cannot be filled, the case returns nullptr, which the loop reports as
              // a setup failure.
              return disk->fill() ? disk : nullptr; },
              "The preset was not saved: \"Lead.fxb\" could not be written into " },
            { "a full disk, replacing", true, [] (const juce::File& folder) -> std::shared_ptr<void>
              {
              auto disk = std::make_shared<ScopedSmallDisk> (folder);
              writeText (folder.getChildFile ("Lead.fxb"), "old");
              return disk->fill() ? disk : nullptr; },
              "The preset was not saved: \"Lead.fxb\" could not be written into " },
#endif
    };

    int caseNumber = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Numbering the folders gives each case a fresh place, so one case's leftovers cannot
        // affect the next.
        const auto folder = processor->getPresetRoot().getChildFile ("Case " + juce::String (++caseNumber));
        const auto preset = folder.getChildFile ("Lead.fxb");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        if (c.replacing)
            writeText (preset, "old");
        screen.boxes.clear();

        {
            // The inner scope ends each case by releasing the read-only rights or the small disk
            // before the next case is set up.
            const auto blocked = c.block (folder);
            if (blocked == nullptr)
            {
                ADD_FAILURE() << "the case could not be set up";
                continue;
            }

            data().SetPresetSaveName (preset.getFullPathName());
            processor->tick();

            // The list stays as it is until the user has agreed, and after a failed write.
            EXPECT_EQ (question->asked.size(), c.replacing ? 1u : 0u);
            EXPECT_FALSE (data().presetSaved.isRaised());
            // Only a replacing case has a question to answer; swapping it out leaves pending empty
            // for the next case.
            if (c.replacing && question->pending)
                std::exchange (question->pending, {}) (1);
            question->asked.clear();
            EXPECT_FALSE (data().presetSaved.isRaised());

            const auto told = toldMessages();
            EXPECT_EQ (told.size(), 1);
            EXPECT_TRUE (told[0].startsWith (c.told)) << told[0]; // an empty text when there is none
            EXPECT_EQ (told[0].contains ("stays as it was"), c.replacing) << told[0];

            // The preset of that name as it was, and no temporary file beside it.
            if (c.replacing)
            {
                EXPECT_EQ (readText (preset), "old");
            }
            else
            {
                EXPECT_FALSE (preset.existsAsFile());
            }
            juce::StringArray left;
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
                if (entry.getFile().getFileName() != "filler")
                    left.add (entry.getFile().getFileName());
            // Only Lead.fxb may remain, either the old file or the folder of that name; a "filler"
            // entry is skipped.
            EXPECT_EQ (left.joinIntoString ("|"), c.replacing || preset.isDirectory() ? "Lead.fxb" : "");
        }
    }

    // At least one of the failed writes is expected to appear in the LumoraRC log under this text.
    EXPECT_GT (countInLog ("LumoraRC", "113:::Error on write the file : "), 0);
}

// Ends the warning suppression opened at the top of the file.
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
