/*
 * Tests the about box: its fixed texts and child bounds, its painted layout, and that it deletes
 * itself when closed. The serial number and version are built into the texts when the box is
 * constructed. Painting is checked on a snapshot by sampling colours rather than by comparing
 * whole images.
 */
#include "Source/editor/windows/AboutUs.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "support/MessagePump.h"
#include "support/ScreenRecorder.h"

#include <gtest/gtest.h>

using namespace lumora::test;

namespace
{
const juce::Colour band (0xff07305c);

/** How many pixels of the area are dark: drawn text. */
int darkPixels (const juce::Image& picture, juce::Rectangle<int> area)
{
    // Counts pixels below 0.4 brightness, row by row, over the area's half-open bounds.
    int dark = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (picture.getPixelAt (x, y).getBrightness() < 0.4f)
                ++dark;
    return dark;
}

std::unique_ptr<AboutUs> makeAbout (const juce::String& serial)
{
    return std::make_unique<AboutUs> ("About", juce::Colours::white, serial, "1_5_4", "https://www.quellmar.example");
}
}

TEST (AboutBox, ShowsTheVersionAndTheSerialNumberFixedWhenMade)
{
    // An empty serial still yields the label, followed by nothing.
    for (const juce::String serial : { "", "LUM0001234" })
    {
        SCOPED_TRACE (serial);
        const auto about = makeAbout (serial);
        EXPECT_EQ (about->getVersionText(), "Version : 1_5_4\n");
        EXPECT_EQ (about->getSerialText(), "Serial number : " + serial);
        EXPECT_EQ (about->getWidth(), 300);
        EXPECT_EQ (about->getHeight(), 300);
        EXPECT_EQ (about->getCloseButton().getButtonText(), "Close");
        EXPECT_EQ (about->getCloseButton().getName(), "new button");
        EXPECT_EQ (about->getCloseButton().getBounds(), juce::Rectangle<int> (112, 256, 78, 24));
        EXPECT_EQ (about->getLink().getBounds(), juce::Rectangle<int> (24, 192, 248, 24));
        EXPECT_EQ (about->getLink().getButtonText(), "https://www.quellmar.example");
        EXPECT_EQ (about->getLink().getURL().toString (false), "https://www.quellmar.example");
        EXPECT_EQ (about->getLink().getTooltip(), "https://www.quellmar.example");
    }
}

TEST (AboutBox, PaintsTheLogoOnItsBandAndTheTextsBelow)
{
    const auto about = makeAbout ("LUM0001234");
    const auto picture = about->createComponentSnapshot (about->getLocalBounds());

    // The snapshot is also written as a PNG into the working directory, replacing any earlier one,
    // so it can be inspected by eye.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("about-box.png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, stream));

    EXPECT_EQ (picture.getPixelAt (150, 5), band);
    EXPECT_EQ (picture.getPixelAt (5, 140), band);
    EXPECT_EQ (picture.getPixelAt (5, 200), juce::Colours::white);
    EXPECT_EQ (picture.getPixelAt (150, 295), juce::Colours::white);

    int logoPixels = 0;
    // Samples every fourth pixel of the logo area and counts those that differ from the band, so
    // the logo is known to be drawn without matching it exactly.
    for (int y = 35; y < 115; y += 4)
        for (int x = 35; x < 265; x += 4)
            if (picture.getPixelAt (x, y) != band)
                ++logoPixels;
    EXPECT_GT (logoPixels, 100);

    EXPECT_GT (darkPixels (picture, { 88, 160, 128, 24 }), 20); // "Version : 1_5_4"
    EXPECT_GT (darkPixels (picture, { 48, 224, 200, 24 }), 40); // "Serial number : LUM0001234"
    // A 40 × 40 square at the left edge, just below the band's left part, holds no text.
    EXPECT_EQ (darkPixels (picture, { 0, 151, 40, 40 }), 0);
}

TEST (AboutBox, EndsItselfOnCloseAndOnTheTitleBarsCloseButton)
{
    lumora::test::ScreenRecorder screen;
    ProductDesign design;
    GlobalData data { &design };
    const auto owner = InstanceWindows::idOf (&data);

    for (const bool titleBar : { false, true })
    {
        SCOPED_TRACE (titleBar ? "title bar" : "Close");
        // The SafePointer turns null once the window is deleted, which is how the loop notices the
        // box ended itself.
        const juce::Component::SafePointer<juce::ResizableWindow> window (InstanceWindows::open (owner, makeAbout ("LUM0001234"), true));
        auto* about = dynamic_cast<AboutUs*> (window.getComponent());
        ASSERT_NE (about, nullptr);

        if (titleBar)
            about->closeButtonPressed();
        else
            about->getCloseButton().triggerClick();

        // Closing does not delete the window at once, so messages are pumped until it is gone; the
        // owner then holds no windows.
        ASSERT_TRUE (pumpMessagesUntil ([&window]
                                        { return window == nullptr; }));
        EXPECT_EQ (InstanceWindows::count (owner), 0);
    }
}
