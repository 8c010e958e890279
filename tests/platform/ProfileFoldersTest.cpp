// A user whose profile name the system's narrow code page cannot spell ("Łukasz" on a Western
// code page). ctest runs the two tests one after the other, each in a process of its own, in a
// wine prefix made for such a user (tests/CMakeLists.txt, tools/windows/wine-run.sh): the second
// plays the next start of the host.
#if defined(_WIN32)

    #include "Globale module/Load&Safe/WriteLog.h"
    #include "Globale module/PresetPage/PresetFolder.h"
    #include "Globale module/TCPIP/TCP & IP.h"
    #include "Source/PluginProcessor.h"
    #include "platform/Folders.h"
    #include "support/TestFiles.h"

    #include <gtest/gtest.h>

    #include <windows.h>

using namespace lumora::test;

namespace
{
constexpr const char* storedAddress = "192.0.2.7"; // no route leads there
constexpr float storedSize = 0.25f;
constexpr float presetKnob = 0.75f;
constexpr const char* logMarker = "first start of a profile outside the code page";
const auto presetName = juce::String (juce::CharPointer_UTF8 ("\xc5\x81\x61godny.fxb")); // "Łagodny.fxb"

bool isOutsideTheAnsiCodePage (const juce::String& text)
{
    BOOL usedDefault = FALSE;
    ::WideCharToMultiByte (CP_ACP, WC_NO_BEST_FIT_CHARS, text.toWideCharPointer(), -1, nullptr, 0, nullptr, &usedDefault);
    return usedDefault != FALSE;
}

struct ProfileOutsideTheCodePage : public ::testing::Test
{
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("LUMORA_WINE_USER", {}).isEmpty())
            GTEST_SKIP() << "runs in the wine prefix of such a user only (ctest's ProfileOutsideTheCodePage tests)";

        ASSERT_TRUE (profile.isDirectory()) << profile.getFullPathName();
        ASSERT_TRUE (isOutsideTheAnsiCodePage (profile.getFileName())) << profile.getFullPathName();
    }

    /** Every log file of the product, whatever day the two starts fell on. */
    std::string allLogs() const
    {
        std::string text;
        for (const auto& entry : juce::RangedDirectoryIterator (settingsFolder, false, "*.txt"))
            text += readText (entry.getFile());
        return text;
    }

    // The real folders of the profile, as the system names them.
    const juce::File profile { juce::SystemStats::getEnvironmentVariable ("USERPROFILE", {}) };
    const juce::File settingsFolder = profile.getChildFile ("AppData\\Local\\Quellmar\\LumoraRC");
    const juce::File presetRoot = profile.getChildFile ("Documents\\Quellmar\\Presets\\LumoraRC");
};
}

TEST_F (ProfileOutsideTheCodePage, KeepsSettingsLogAndPresetsInTheProfilesFolders)
{
    // What an earlier run left in this prefix would let the second start pass on its own.
    profile.getChildFile ("AppData\\Local\\Quellmar").deleteRecursively();
    profile.getChildFile ("Documents\\Quellmar").deleteRecursively();

    LumoraRCProcessor processor;
    auto& data = *processor.getGlobalData();

    EXPECT_EQ (platform::localAppDataFolder().value_or (juce::File()).getFullPathName(), profile.getChildFile ("AppData\\Local").getFullPathName());
    EXPECT_EQ (platform::documentsFolder().getFullPathName(), profile.getChildFile ("Documents").getFullPathName());
    EXPECT_EQ (processor.getPresetRoot().getFullPathName(), presetRoot.getFullPathName());

    data.SetSize (storedSize);
    processor.getTcpip()->SetIP (storedAddress);
    LUMORA_LOG (35, logMarker, processor.getProductDesign()->productName);

    processor.getKnob (3)->setValue (presetKnob, juce::dontSendNotification);
    data.SetPresetSaveName (presetRoot.getChildFile (presetName).getFullPathName());
    processor.tick();
    EXPECT_TRUE (data.presetSaved.take());

    EXPECT_NE (readText (settingsFolder.getChildFile ("1\\GuiSettings.txt")).find ("Size = 0.25;"), std::string::npos);
    EXPECT_EQ (readText (settingsFolder.getChildFile ("1\\IP.txt")), storedAddress);
    EXPECT_NE (allLogs().find (logMarker), std::string::npos);
    EXPECT_TRUE (presetRoot.getChildFile (presetName).existsAsFile());
}

TEST_F (ProfileOutsideTheCodePage, FindsThemAgainAtTheNextStart)
{
    LumoraRCProcessor processor;
    auto& data = *processor.getGlobalData();

    EXPECT_FLOAT_EQ (data.sizeFactor.load(), storedSize);
    EXPECT_NE (allLogs().find (logMarker), std::string::npos);

    // The address through parts of its own: the processor's search may be using its own meanwhile.
    ProductDesign design;
    GlobalData stored (&design);
    stored.isMaster = true;
    EXPECT_EQ (SafeAndLoad (&stored, &design).LoadFiles(), 1);
    EXPECT_EQ (stored.deviceIp.get(), storedAddress);

    const auto entries = PresetFolder::listEntries (processor.getPresetRoot());
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries.front().name, presetName);

    data.presetLoadPath.set (processor.getPresetRoot().getChildFile (presetName).getFullPathName().toStdString());
    data.loadPresetRequest.raise();
    processor.tick();
    EXPECT_FLOAT_EQ (static_cast<float> (processor.getKnob (3)->getValue()), presetKnob);
}

#endif
