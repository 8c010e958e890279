/*
 * Tests the preferences window and its two pages against GlobalData and the settings text file.
 * Each slider or toggle writes its value into GlobalData, raises the matching request flag and
 * writes its line into the file. The brightness slider is bounded by the unit's reported range. A
 * page announces its initial values through a posted message rather than in its constructor. The
 * fixture marks the data as master, and the tests read the file back by key to see what was
 * written and when.
 */
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/Load&Safe/LoadFiles.h"
#include "Globale module/Load&Safe/StringConversions.h"
#include "Source/PluginProcessor.h"
#include "Source/editor/windows/Settings_Document.h"
#include "support/MessagePump.h"
#include "support/ScreenRecorder.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

using namespace lumora::test;

namespace
{
struct Preferences : public ::testing::Test
{
    // Sets isMaster before any page is built, since every page is constructed from this data.
    Preferences() { data.isMaster = true; }

    static juce::File settingsFile()
    {
        // The settings file is located under the directory named by XDG_DATA_HOME.
        const juce::File home (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
        return home.getChildFile ("Quellmar/LumoraRC/1/GuiSettings.txt");
    }

    static std::string settingsLine (const std::string& key)
    {
        const auto text = readText (settingsFile());
        const auto start = text.find (key + " = ");
        // Returns the text from "key = " up to and including the next semicolon, for example "Size
        // = 2.5;", or an empty string when the key is absent.
        return start == std::string::npos ? std::string() : text.substr (start, text.find (';', start) + 1 - start);
    }

    // The window background colour of a default look and feel, compared with the empty spots of
    // each page.
    static juce::Colour pageBackground() { return juce::LookAndFeel_V4().findColour (juce::ResizableWindow::backgroundColourId); }

    ProductDesign design;
    GlobalData data { &design };
};

/** Saves a picture of a component into the build folder, to be looked at. */
void saveForALook (const juce::Image& picture, const juce::String& name)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
    // Deletes any earlier file first, so the stream writes a fresh image instead of appending.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, stream));
}
}

TEST_F (Preferences, BrightnessSliderSpansTheUnitsRangeAndAsksToSendIt)
{
    data.brightnessMin = 10.0f;
    data.brightnessMax = 200.0f;
    data.brightness = 120.0f;

    // The slider takes its range from brightnessMin and brightnessMax and steps in whole units.
    Settings_Device page (&data);
    auto& slider = page.getBrightnessSlider();
    EXPECT_TRUE (slider.isEnabled());
    EXPECT_EQ (slider.getMinimum(), 10.0);
    EXPECT_EQ (slider.getMaximum(), 200.0);
    EXPECT_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (slider.getValue(), 120.0);

    // The initial value is announced shortly after the page was built: the current brightness is
    // marked to be sent again.
    EXPECT_FALSE (data.brightnessChanged.isRaised());
    ASSERT_TRUE (pumpMessagesUntil ([this]
                                    { return data.brightnessChanged.isRaised(); }));
    EXPECT_TRUE (data.brightnessChanged.take());
    EXPECT_EQ (data.brightness, 120.0f);

    // With an interval of 1, 150.4 is stored as 150, and the brightness request is raised again.
    slider.setValue (150.4, juce::sendNotificationSync);
    EXPECT_EQ (data.brightness, 150.0f);
    EXPECT_TRUE (data.brightnessChanged.take());
}

TEST_F (Preferences, BrightnessSliderWaitsDisabledForTheUnitsRange)
{
    // Empty or reversed ranges leave the slider disabled, and no initial value is announced for
    // them.
    for (const auto& [minimum, maximum] : { std::pair { 0.0f, 0.0f }, std::pair { 50.0f, 50.0f }, std::pair { 80.0f, 20.0f } })
    {
        SCOPED_TRACE (testing::Message() << minimum << ".." << maximum);
        data.brightnessMin = minimum;
        data.brightnessMax = maximum;
        data.brightness = minimum;

        Settings_Device page (&data);
        EXPECT_FALSE (page.getBrightnessSlider().isEnabled());
        dispatchPendingMessages();
        EXPECT_FALSE (data.brightnessChanged.isRaised());
    }
}

TEST_F (Preferences, OpeningThePluginPageWritesTheCurrentSizeBackOnce)
{
    Settings_Plugin page (&data);
    EXPECT_EQ (page.getSizeSlider().getMinimum(), 0.0);
    EXPECT_EQ (page.getSizeSlider().getMaximum(), 5.0);
    EXPECT_EQ (page.getSizeSlider().getInterval(), 0.0);
    // Building the page does not write the file; the write follows with the posted announcement.
    EXPECT_FALSE (settingsFile().exists());

    ASSERT_TRUE (pumpMessagesUntil ([this]
                                    { return data.relayoutRequest.isRaised(); }));
    EXPECT_TRUE (data.relayoutRequest.take());
    EXPECT_EQ (settingsLine ("Size"), "Size = 0.1;");

    // Further messages raise nothing more, so the size is written back only once.
    dispatchPendingMessages();
    EXPECT_FALSE (data.relayoutRequest.isRaised());
}

TEST_F (Preferences, EachPluginControlWritesItsSettingAndRaisesItsRequest)
{
    data.knobResolution = 250.0f;
    data.SetZeroPreset (true);

    Settings_Plugin page (&data);
    // Consumes the initial announcement, so the steps below see only their own requests.
    pumpMessagesUntil ([this]
                       { return data.relayoutRequest.take(); });

    // The resolution slider opens at 1 ("high"), whatever the current resolution.
    auto& resolution = page.getResolutionSlider();
    EXPECT_EQ (resolution.getValue(), 1.0);
    EXPECT_EQ (resolution.getMaximum(), 1000.0);
    EXPECT_TRUE (page.getZeroPresetToggle().getToggleState());

    // Each step deletes the file, acts on one control, then reads back the single line it must
    // have written; the toggle raises no request flag, so none is taken for it.
    const struct
    {
        const char* name;
        std::function<void()> act;
        RequestFlag* request;
        std::string key, line;
    } steps[] {
        { "size", [&page]
          { page.getSizeSlider().setValue (2.5, juce::sendNotificationSync); },
          &data.relayoutRequest,
          "Size",
          "Size = 2.5;" },
        { "size while dragging", [&page]
          { page.getSizeSlider().setValue (2.75, juce::sendNotificationSync); },
          &data.relayoutRequest,
          "Size",
          "Size = 2.75;" },
        { "resolution", [&resolution]
          { resolution.setValue (1000.0, juce::sendNotificationSync); },
          &data.knobResolutionChanged,
          "Knob Resolution",
          "Knob Resolution = 1000;" },
        { "toggle off", [&page]
          { page.getZeroPresetToggle().setToggleState (false, juce::sendNotificationSync); },
          nullptr,
          "ZeroPreset",
          "ZeroPreset = 0;" },
        { "toggle on", [&page]
          { page.getZeroPresetToggle().setToggleState (true, juce::sendNotificationSync); },
          nullptr,
          "ZeroPreset",
          "ZeroPreset = 1;" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        settingsFile().deleteFile();
        step.act();
        EXPECT_EQ (settingsLine (step.key), step.line);
        if (step.request != nullptr)
        {
            EXPECT_TRUE (step.request->take());
        }
    }

    // The data holds each control's last value after all steps, for instance 2.75 from the second
    // size step.
    EXPECT_EQ (data.sizeFactor, 2.75f);
    EXPECT_EQ (data.knobResolution, 1000.0f);
    EXPECT_TRUE (data.zeroPreset);
}

TEST_F (Preferences, ADraggedSliderAppliesEachStepAndWritesTheFileWhenTheDragEnds)
{
    Settings_Plugin page (&data);
    page.setSize (400, 190);
    ASSERT_TRUE (pumpMessagesUntil ([this]
                                    { return data.relayoutRequest.take(); }));

    // Builds a left-button event at x on the slider's vertical middle, with the press at downX; it
    // counts as moved once x differs from downX.
    const auto mouseAt = [] (juce::Slider& slider, float x, float downX)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const auto middle = static_cast<float> (slider.getHeight()) / 2.0f;
        return juce::MouseEvent (source, { x, middle }, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider, now, { downX, middle }, now, 1, x != downX);
    };

    // Each slider is paired with its data field, its request and the way its value is written to
    // the file: the size as a float, the resolution as an int.
    const struct
    {
        juce::Slider& slider;
        std::atomic<float>& value;
        RequestFlag& request;
        std::string key;
        std::function<std::string (double)> written;
    } sliders[] {
        { page.getSizeSlider(), data.sizeFactor, data.relayoutRequest, "Size", [] (double value)
          { return FloatToString (static_cast<float> (value)); } },
        { page.getResolutionSlider(), data.knobResolution, data.knobResolutionChanged, "Knob Resolution", [] (double value)
          { return IntToString (static_cast<int> (value)); } },
    };

    for (const auto& s : sliders)
    {
        SCOPED_TRACE (s.key);
        settingsFile().deleteFile();

        constexpr float downX = 40.0f;
        s.slider.mouseDown (mouseAt (s.slider, downX, downX));
        for (const auto x : { 90.0f, 150.0f, 180.0f })
        {
            SCOPED_TRACE (x);
            // During the drag every step is stored and requested at once, while the file stays
            // unwritten.
            s.slider.mouseDrag (mouseAt (s.slider, x, downX));
            EXPECT_EQ (s.value.load(), static_cast<float> (s.slider.getValue()));
            EXPECT_TRUE (s.request.take());
            EXPECT_FALSE (settingsFile().exists());
        }

        // Only mouseUp writes the line, with the slider's final value.
        s.slider.mouseUp (mouseAt (s.slider, 180.0f, downX));
        EXPECT_EQ (settingsLine (s.key), s.key + " = " + s.written (s.slider.getValue()) + ";");
    }
}

TEST_F (Preferences, SurviveANewInstance)
{
    {
        // The page is destroyed before the processor is created, so the values reach the new
        // instance only through the settings file.
        Settings_Plugin page (&data);
        dispatchPendingMessages();
        page.getSizeSlider().setValue (1.5, juce::sendNotificationSync);
        page.getResolutionSlider().setValue (40.0, juce::sendNotificationSync);
        page.getZeroPresetToggle().setToggleState (false, juce::sendNotificationSync);
    }

    LumoraRCProcessor processor;
    const auto* restored = processor.getGlobalData();
    EXPECT_EQ (restored->sizeFactor, 1.5f);
    EXPECT_EQ (restored->knobResolution, 40.0f);
    EXPECT_FALSE (restored->zeroPreset);
}

TEST_F (Preferences, WindowShowsBothPagesInTabsWithAMargin)
{
    ScreenRecorder screen;
    Settings_Document window ("LumoraRC Preferences", juce::Colours::white, &data);
    window.setSize (420, 240);

    auto& tabs = window.getTabs();
    // The tabs sit 10 pixels inside the 420 × 240 window on every side, leaving 400 × 220.
    EXPECT_EQ (tabs.getBounds(), juce::Rectangle<int> (10, 10, 400, 220));
    EXPECT_EQ (tabs.getTabBarDepth(), 30);
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ("Device", "Plugin"));
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    EXPECT_EQ (tabs.getTabBackgroundColour (1), juce::Colour (0xff5c5c5c));
    EXPECT_TRUE (window.getDevicePage().isShowing() || window.getDevicePage().isVisible());

    const auto device = window.createComponentSnapshot (window.getLocalBounds());
    saveForALook (device, "preferences-device.png");

    tabs.setCurrentTabIndex (1);
    EXPECT_TRUE (window.getPluginPage().isVisible());
    EXPECT_FALSE (window.getDevicePage().isVisible());
    const auto plugin = window.createComponentSnapshot (window.getLocalBounds());
    saveForALook (plugin, "preferences-plugin.png");

    // The outline, the margin around the tabs and an empty spot of each page.
    const auto pageSpot = window.getLocalPoint (&window.getPluginPage(), juce::Point<int> (380, 150));
    // Both pages share the outline colour in opposite corners, the margin, and the background at
    // the sampled empty spot.
    for (const auto* picture : { &device, &plugin })
    {
        EXPECT_EQ (picture->getPixelAt (0, 0), juce::Colour (0xff808080));
        EXPECT_EQ (picture->getPixelAt (419, 239), juce::Colour (0xff808080));
        EXPECT_EQ (picture->getPixelAt (5, 120), pageBackground());
        EXPECT_EQ (picture->getPixelAt (pageSpot.x, pageSpot.y), pageBackground());
    }

    // The pages differ where the Plugin page has its second group and toggle.
    const auto toggleSpot = window.getLocalPoint (&window.getPluginPage(), juce::Point<int> (90, 162));
    EXPECT_NE (device.getPixelAt (toggleSpot.x, toggleSpot.y), plugin.getPixelAt (toggleSpot.x, toggleSpot.y));
}

TEST_F (Preferences, WindowEndsItselfOnItsCloseButton)
{
    ScreenRecorder screen;
    const auto owner = InstanceWindows::idOf (&data);
    const juce::Component::SafePointer<juce::ResizableWindow> window (
        InstanceWindows::open (owner, std::make_unique<Settings_Document> ("LumoraRC Preferences", juce::Colours::white, &data), false));
    ASSERT_TRUE (window != nullptr);

    // Unlike the about box, this window is already deleted when closeButtonPressed returns, with
    // no messages pumped.
    dynamic_cast<Settings_Document*> (window.getComponent())->closeButtonPressed();
    EXPECT_TRUE (window == nullptr);
    EXPECT_EQ (InstanceWindows::count (owner), 0);
}
