/*
 * Tests the plug-in window across its whole life. It opens on the loading picture and moves
 * between pages as the shared data changes on each tick. It places every child as
 * computeEditorLayout plans at each size factor, paints each page, and writes every text in
 * embedded typefaces. It decodes film strips and other pictures on worker threads and closes at
 * any moment. OpenWindow supplies a processor with an open editor; tests drive it by setting
 * GlobalData fields and raising request flags, then calling tick() or pumping messages.
 * KnobStripDecodes hooks the process-wide EditorPictures so a test can hold knob-strip decodes and
 * see which sizes start, which are stopped and which run to their end.
 */
#include "Source/editor/ZentavoEditor.h"
#include "Source/PluginProcessor.h"
#include "Source/editor/WindowFonts.h"
#include "Source/editor/widgets/MyRahmen.h"
#include "support/FakeUnit.h"
#include "support/MessagePump.h"
#include "support/OpenWindow.h"
#include "support/ThreadedSuite.h"

#include "Globale module/GlobalData/GlobalData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

using namespace lumora::test;

namespace
{
// True when red, green and blue are equal; the deactivated front panel is checked this way.
bool isGrey (juce::Colour c)
{
    return c.getRed() == c.getGreen() && c.getGreen() == c.getBlue();
}

// Applies scaledLength to each coordinate, so one reference point can be checked at every size
// factor.
juce::Point<int> scaledPoint (int x, int y, float size)
{
    return { scaledLength (static_cast<float> (x), size), scaledLength (static_cast<float> (y), size) };
}

/** The knob strip's decodes of the process, through the real decoder: while held, each waits
    before it starts until it is stopped or let through. Notes the decode waiting, how many are
    inside, and the frame sizes of those that ran to their end with a strip. Outlives every
    instance that decodes meanwhile. */
class KnobStripDecodes
{
public:
    using FrameSize = EditorPictures::FrameSize;

    // Routes only the knob strip through decode(); every other strip goes straight to the real
    // decoder.
    KnobStripDecodes()
    {
        pictures->setFilmStripDecoder ([this] (const char* name, FrameSize drawn, int side, std::stop_token stop)
                                       { return std::string_view (name) == "knobFilmStrip" ? decode (drawn, side, stop)
                                                                                           : EditorPictures::decodeFilmStrip (name, drawn, side, stop); });
    }

    // Removes the hook, so decodes that start later use the real decoder directly.
    ~KnobStripDecodes() { pictures->setFilmStripDecoder ({}); }

    // From here on, each knob-strip decode blocks before decoding until letThrough() or its stop
    // token.
    void hold()
    {
        const std::scoped_lock lock (mutex);
        holding = true;
    }

    // notify_all wakes every held decode, and each one rechecks holding under the mutex.
    void letThrough()
    {
        const std::scoped_lock lock (mutex);
        holding = false;
        changed.notify_all();
    }

    // Only the latest decode to start waiting is recorded, so this matches the size most recently
    // asked for.
    bool isWaiting (FrameSize size)
    {
        const std::scoped_lock lock (mutex);
        return waiting == size;
    }

    // An atomic counter, read without the mutex.
    int inside() const { return decodesInside; }

    std::vector<FrameSize> ranToTheirEnd()
    {
        const std::scoped_lock lock (mutex);
        return ended;
    }

private:
    // Counts itself in before waiting and out on both paths, so inside() is 0 only when no
    // knob-strip decode is running. A stop request while held makes the wait return false, and an
    // empty image comes back without decoding. Only a valid strip is recorded as ended, so a
    // decode stopped partway through is not counted.
    juce::Image decode (FrameSize drawn, int side, std::stop_token stop)
    {
        ++decodesInside;
        {
            std::unique_lock lock (mutex);
            waiting = drawn;
            const bool through = changed.wait (lock, stop, [this]
                                               { return ! holding; });
            // Cleared on both outcomes, so isWaiting no longer matches a decode that gave up or
            // went on.
            waiting = {};
            if (! through)
            {
                --decodesInside;
                return {};
            }
        }
        auto strip = EditorPictures::decodeFilmStrip ("knobFilmStrip", drawn, side, stop);
        if (strip.isValid())
        {
            const std::scoped_lock lock (mutex);
            ended.push_back (drawn);
        }
        --decodesInside;
        return strip;
    }

    // Kept for the object's lifetime, so the hook is removed from the same EditorPictures it was
    // set on.
    juce::SharedResourcePointer<EditorPictures> pictures;
    std::mutex mutex;
    // condition_variable_any, because only it has a wait that also wakes on a std::stop_token.
    std::condition_variable_any changed;
    bool holding = false;
    // A default FrameSize whenever no decode is waiting.
    FrameSize waiting;
    std::vector<FrameSize> ended;
    std::atomic<int> decodesInside { 0 };
};
}

LUMORA_THREADED_SUITE (ZentavoEditor);

// Closing the window and dropping the instance straight after creating it must not wait for the
// picture decodes to finish.
TEST (ZentavoEditor, AnInstanceClosedAsItsFirstWindowOpensEndsWithoutDecodingThePictures)
{
    // The first window of the process: no picture is decoded yet. (Declared first, so that it
    // comes first where the whole suite runs in one process.)
    const juce::SharedResourcePointer<EditorPictures> pictures;
    // A count above 1 means this process already holds the pictures, so they may be decoded and
    // the timing would prove nothing.
    if (pictures.getReferenceCount() > 1)
        GTEST_SKIP() << "an earlier test of this process keeps the pictures decoded";

    using Clock = std::chrono::steady_clock;
    auto processor = std::make_unique<LumoraRCProcessor>();
    std::unique_ptr<ZentavoEditor> editor (dynamic_cast<ZentavoEditor*> (processor->createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);

    // The host closes the window and drops the instance at once, while the pictures decode.
    const auto closing = Clock::now();
    closeWindow (*processor, editor);
    processor.reset();
    const auto closed = Clock::now() - closing;

    // Under 100 ms; on a machine so busy that decoding the knob strip takes more than 200 ms,
    // under half of what that takes (before, the instance waited for every picture whole).
    const auto decoding = Clock::now();
    // A full decode of the knob strip, timed here as the yardstick for the close.
    ASSERT_TRUE (EditorPictures::decodeInParts ("knobFilmStrip").isValid());
    const auto decoded = Clock::now() - decoding;

    const auto ms = [] (Clock::duration d)
    { return std::chrono::duration_cast<std::chrono::milliseconds> (d).count(); };
    // The bound is the larger of 100 ms and half the decode time. A 300 ms decode allows a 150 ms
    // close, while a 120 ms decode still allows 100 ms.
    EXPECT_LT (closed, std::max<Clock::duration> (std::chrono::milliseconds (100), decoded / 2))
        << "closed in " << ms (closed) << " ms; the knob strip decodes in " << ms (decoded) << " ms";
}

TEST (ZentavoEditor, OpensOnTheLoadingPictureAndShowsTheConnectingPageOnceThePicturesAreIn)
{
    LumoraRCProcessor processor;
    EXPECT_TRUE (processor.hasEditor());

    // The instance's own search (it finds no unit here) ends before the window opens: only the
    // test says whether a search runs while the pictures decode, however long they take.
    ASSERT_TRUE (waitForOwnFirstSearch (processor));
    // Set by hand, so the page shown once the pictures are in is the connecting one.
    processor.getGlobalData()->deviceFinderRunning = true;

    std::unique_ptr<ZentavoEditor> editor (dynamic_cast<ZentavoEditor*> (processor.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (processor.isEditorOpen());
    EXPECT_TRUE (editor->areImagesLoading());
    // No page until the pictures are in.
    EXPECT_EQ (editor->getPage(), std::nullopt);

    // The window takes its size from the size setting, not the 800 x 219 it first asks for.
    EXPECT_EQ (editor->getWidth(), 880);
    EXPECT_EQ (editor->getHeight(), 159);

    // Black with the loading knob, whatever the page.
    const auto loading = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (loading.getPixelAt (5, 5), juce::Colours::black);
    EXPECT_TRUE (editor->getLoadingKnob().isVisible());
    EXPECT_FALSE (editor->getMacLabel (0).isVisible());

    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return ! editor->areImagesLoading(); },
                                    picturesDecoded));
    EXPECT_EQ (editor->getPage(), GuiPage::connecting);
    EXPECT_EQ (processor.getGlobalData()->guiState, GuiPage::connecting);
    // The frames are stacked vertically, so height divided by width gives 180 when each frame is
    // square.
    EXPECT_EQ (editor->getKnobStrip().getHeight() / editor->getKnobStrip().getWidth(), 180);
    EXPECT_TRUE (processor.getGlobalData()->knobFilmStripCached);

    closeWindow (processor, editor);
    EXPECT_FALSE (processor.isEditorOpen());
    // The knobs outlive the window and no longer draw with the look it freed.
    EXPECT_EQ (&processor.getKnob (0)->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_EQ (processor.getKnob (0)->getParentComponent(), nullptr);
}

// For each size factor, after a relayout request and one tick, every child's bounds equal the plan
// computeEditorLayout gives for that factor, including 0 and 5.
TEST (ZentavoEditor, PlacesEveryChildAsTheLayoutPlanSaysAtEachSize)
{
    OpenWindow window;
    ASSERT_TRUE (window.loaded);
    auto& editor = *window.editor;
    auto& processor = window.processor;

    for (const float size : { 0.0f, 0.1f, 1.0f, 5.0f })
    {
        SCOPED_TRACE (size);
        window.data().sizeFactor = size;
        window.data().relayoutRequest.raise();
        // The relayout request is served on this tick; without it the bounds would keep the
        // previous size.
        editor.tick();

        const auto plan = computeEditorLayout (size, *processor.getProductDesign());
        EXPECT_EQ (editor.getLocalBounds(), plan.window);
        EXPECT_EQ (editor.getLoadingKnob().getBounds(), plan.loadingKnob);
        for (int i = 0; i < 9; ++i)
        {
            const auto slot = static_cast<size_t> (i);
            EXPECT_EQ (processor.getKnob (i)->getBounds(), plan.knobs[slot]);
            EXPECT_EQ (editor.getOverwriteLamp (i).getBounds(), plan.lamps[slot]);
        }
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (editor.getStatusLabel (i).getBounds(), plan.statusLabels[static_cast<size_t> (i)]);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (editor.getIpEditor (i).getBounds(), plan.ipEditors[static_cast<size_t> (i)]);
            EXPECT_FLOAT_EQ (editor.getIpEditor (i).getFont().getHeight(), plan.ipEditorFontHeight);
            EXPECT_EQ (editor.getIpLabel (i).getBounds(), plan.ipLabels[static_cast<size_t> (i)]);
        }
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ (editor.getMacLabel (i).getBounds(), plan.macLabels[static_cast<size_t> (i)]);
            EXPECT_FLOAT_EQ (editor.getMacLabel (i).getFont().getHeight(), plan.addressLabelFontHeight);
        }
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ (editor.getOkButton (i).getBounds(), plan.okButtons[static_cast<size_t> (i)]);

        EXPECT_EQ (editor.getNeedle().getBounds(), plan.needle);
        EXPECT_EQ (editor.getMeterBezel().getBounds(), plan.meterBezel);
        EXPECT_EQ (processor.getBypassButton()->getBounds(), plan.bypass);
        EXPECT_EQ (processor.getHz60Button()->getBounds(), plan.hz60);
        EXPECT_EQ (processor.getHz120Button()->getBounds(), plan.hz120);
        EXPECT_EQ (processor.getEqCompButton()->getBounds(), plan.eqComp);
        EXPECT_EQ (processor.getDeactivateButton()->getBounds(), plan.deactivate);
        EXPECT_EQ (editor.getPresetsButton().getBounds(), plan.presetsButton);
        EXPECT_EQ (editor.getPresetPage().getBounds(), plan.presetPage);
        EXPECT_EQ (editor.getUpdateLabel().getBounds(), plan.updateLabel);
        EXPECT_EQ (editor.getClippingLed().getBounds(), plan.clippingLed);
        EXPECT_EQ (editor.getIgnoreZeroPresetToggle().getBounds(), plan.ignoreZeroPresetToggle);
        EXPECT_EQ (editor.getIgnoreZeroPresetLabel().getBounds(), plan.ignoreZeroPresetLabel);
        EXPECT_EQ (editor.getFirmwareLabel().getBounds(), plan.firmwareLabel);

        // The notice's line stays clear of the screw, the Bypass lamp and the first knob.
        const auto& notice = editor.getFirmwareLabel();
        const auto noticeFont = notice.getFont();
        const auto borders = notice.getBorderSize();
        // The notice's text width plus the label's left and right borders must fit the room's
        // width; the line below checks the height the same way.
        EXPECT_LE (noticeFont.getStringWidthFloat (FirmwareNotice::notice) + static_cast<float> (borders.getLeftAndRight()),
                   static_cast<float> (plan.firmwareNoticeRoom.getWidth()));
        EXPECT_LE (noticeFont.getHeight() + static_cast<float> (borders.getTopAndBottom()), static_cast<float> (plan.firmwareNoticeRoom.getHeight()));
        EXPECT_LE (plan.firmwareNoticeRoom.getRight(), processor.getKnob (0)->getX());
        EXPECT_LE (plan.firmwareNoticeRoom.getBottom(), processor.getBypassButton()->getY());
        EXPECT_EQ (editor.getFrontPanel().getBounds(), plan.frontPanel);
        // Both panels share one rectangle, and Deactivate decides which one shows (see the paint
        // test).
        EXPECT_EQ (editor.getFrontPanelGrey().getBounds(), plan.frontPanel);
    }
}

// Each case arranges the shared state, runs exactly one tick and checks what that single tick did,
// in a fresh window.
TEST (ZentavoEditor, TimerFollowsTheSharedStateTickByTick)
{
    struct Case
    {
        const char* name;
        std::function<void (OpenWindow&)> arrange;
        std::function<void (OpenWindow&)> check;
    };

    const Case cases[] {
        { "the search ended with the unit: main page",
          [] (OpenWindow& w)
          { w.editor->goToPage (GuiPage::connecting); w.data().deviceFinderRunning = false; w.data().deviceConnected = true; },
          [] (OpenWindow& w)
          { EXPECT_EQ (w.editor->getPage(), GuiPage::main); EXPECT_EQ (w.data().guiState, GuiPage::main); } },
        { "the search ended without a unit: address entry",
          [] (OpenWindow& w)
          { w.editor->goToPage (GuiPage::connecting); w.data().deviceFinderRunning = false; w.data().deviceConnected = false; },
          [] (OpenWindow& w)
          { EXPECT_EQ (w.editor->getPage(), GuiPage::notFound); } },
        { "the search goes on: the connecting page stays and turns",
          [] (OpenWindow& w)
          { w.editor->goToPage (GuiPage::connecting); w.data().deviceFinderRunning = true; },
          [] (OpenWindow& w)
          { EXPECT_EQ (w.editor->getPage(), GuiPage::connecting); EXPECT_GT (w.editor->getLoadingValue(), 0.0f); EXPECT_TRUE (w.editor->isPageApplyPending()); } },
        { "host automation moves the knob on the main page",
          [] (OpenWindow& w)
          { w.showPage (GuiPage::main); w.data().parameterValues[3] = 0.62f; w.data().parameterChanged[3].raise(); },
          [] (OpenWindow& w)
          { EXPECT_NEAR (w.processor.getKnob (3)->getValue(), 0.62, 1e-6); EXPECT_FALSE (w.data().parameterChanged[3].isRaised()); } },
        { "host automation during a drag is dropped",
          [] (OpenWindow& w)
          { w.showPage (GuiPage::main); w.processor.getKnob (2)->setValue (0.25); w.processor.getKnob (2)->startedDragging(); w.data().parameterValues[2] = 0.9f; w.data().parameterChanged[2].raise(); },
          [] (OpenWindow& w)
          { EXPECT_DOUBLE_EQ (w.processor.getKnob (2)->getValue(), 0.25); EXPECT_FALSE (w.data().parameterChanged[2].isRaised()); w.processor.getKnob (2)->stoppedDragging(); } },
        { "host automation waits for the main page",
          [] (OpenWindow& w)
          { w.showPage (GuiPage::notFound); w.data().parameterValues[1] = 0.5f; w.data().parameterChanged[1].raise(); },
          [] (OpenWindow& w)
          { EXPECT_TRUE (w.data().parameterChanged[1].isRaised()); } },
        { "change lamps and the clip lamp follow the unit",
          [] (OpenWindow& w)
          { w.showPage (GuiPage::main); w.data().knobIndicators[4] = true; w.data().parameterValues[9] = std::numeric_limits<float>::quiet_NaN(); },
          [] (OpenWindow& w)
          { EXPECT_TRUE (w.editor->getOverwriteLamp (4).isVisible()); EXPECT_FALSE (w.editor->getOverwriteLamp (5).isVisible()); EXPECT_TRUE (w.editor->getClippingLed().isVisible()); } },
        { "the coarsest knob resolution steps by 0.1",
          [] (OpenWindow& w)
          { w.showPage (GuiPage::main); w.data().knobResolution = 1000.0f; w.data().knobResolutionChanged.raise(); },
          [] (OpenWindow& w)
          { EXPECT_NEAR (w.processor.getKnob (0)->getInterval(), 0.1, 1e-6); } },
        { "Deactivate disables the controls and holds every request",
          [] (OpenWindow& w)
          { w.showPage (GuiPage::main); w.data().deactivated = true; w.data().repaintRequest.raise(); w.data().chooseDeviceDialogRequest.raise(); w.data().relayoutRequest.raise(); },
          [] (OpenWindow& w)
          {
              // Every control but Deactivate is disabled.
              EXPECT_FALSE (w.processor.getKnob (0)->isEnabled());
              EXPECT_FALSE (w.processor.getBypassButton()->isEnabled());
              EXPECT_FALSE (w.editor->getPresetsButton().isEnabled());
              EXPECT_TRUE (w.processor.getDeactivateButton()->isEnabled());
              // Requests stay raised while deactivated, so a later tick still serves them.
              EXPECT_TRUE (w.data().repaintRequest.isRaised());
              EXPECT_TRUE (w.data().chooseDeviceDialogRequest.isRaised());
              EXPECT_TRUE (w.data().relayoutRequest.isRaised());
          } },
        { "a page set outside the window is followed",
          [] (OpenWindow& w)
          { w.showPage (GuiPage::main); w.data().guiState = GuiPage::notFound; w.data().pageChangeRequest.raise(); },
          [] (OpenWindow& w)
          { EXPECT_EQ (w.editor->getPage(), GuiPage::notFound); } },
        { "the firmware check starts once when the unit is there",
          [] (OpenWindow& w)
          { w.showPage (GuiPage::main); w.data().deviceConnected = true; },
          [] (OpenWindow& w)
          { EXPECT_TRUE (w.editor->isFirmwareCheckStarted()); } },
        { "the needle turns by the meter value divided by pi",
          [] (OpenWindow& w)
          { w.showPage (GuiPage::main); w.data().needleValue = juce::MathConstants<float>::pi; },
          [] (OpenWindow& w)
          {
              // The expected turn is needleValue divided by pi, so a value of pi gives 1 radian
              // about the needle's bottom centre.
              const auto b = w.editor->getNeedle().getBounds().toFloat();
              const auto expected = juce::AffineTransform::rotation (1.0f, b.getCentreX(), b.getBottom());
              const auto actual = w.editor->getNeedle().getTransform();
              // Compares the six matrix entries one by one within 1e-4, since the two transforms
              // are computed differently.
              for (auto [a, e] : { std::pair (actual.mat00, expected.mat00), std::pair (actual.mat01, expected.mat01), std::pair (actual.mat02, expected.mat02), std::pair (actual.mat10, expected.mat10), std::pair (actual.mat11, expected.mat11), std::pair (actual.mat12, expected.mat12) })
                  EXPECT_NEAR (a, e, 1e-4);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OpenWindow window;
        ASSERT_TRUE (window.loaded);
        c.arrange (window);
        window.editor->tick();
        c.check (window);
    }
}

// At two size factors, shows each page in turn and checks snapshot pixels and which children are
// visible.
TEST (ZentavoEditor, PaintsEachPageAsItShouldLook)
{
    OpenWindow window;
    ASSERT_TRUE (window.loaded);
    auto& editor = *window.editor;

    for (const float size : { 0.1f, 1.0f })
    {
        SCOPED_TRACE (size);
        window.data().sizeFactor = size;
        // Calls resized() directly, so the new factor is laid out without a tick.
        editor.resized();

        // Connecting: black with the loading knob.
        window.showPage (GuiPage::connecting);
        window.data().deviceFinderRunning = true;
        auto shot = window.snapshot();
        EXPECT_EQ (shot.getPixelAt (2, 2), juce::Colours::black);
        EXPECT_TRUE (editor.getLoadingKnob().isVisible());
        EXPECT_FALSE (window.processor.getKnob (0)->isVisible());

        // Main page: the front panel under the knobs, grey while Deactivate is on.
        window.showPage (GuiPage::main);
        shot = window.snapshot();
        // A point on the front panel, given for the unscaled window and scaled to the current
        // factor.
        const auto panelPoint = scaledPoint (20, 135, size);
        EXPECT_TRUE (window.processor.getKnob (0)->isVisible());
        EXPECT_TRUE (editor.getNeedle().isVisible()); // the connecting page before hid it
        EXPECT_TRUE (editor.getPresetsButton().isVisible());
        EXPECT_FALSE (editor.getLoadingKnob().isVisible());
        // On failure, toDisplayString prints the colour that was found.
        EXPECT_FALSE (isGrey (shot.getPixelAt (panelPoint.x, panelPoint.y))) << shot.getPixelAt (panelPoint.x, panelPoint.y).toDisplayString (true);
        window.data().deactivated = true;
        shot = window.snapshot();
        // With Deactivate on, the grey panel replaces the normal one.
        EXPECT_TRUE (isGrey (shot.getPixelAt (panelPoint.x, panelPoint.y)));
        EXPECT_TRUE (editor.getFrontPanelGrey().isVisible());
        EXPECT_FALSE (editor.getFrontPanel().isVisible());
        window.data().deactivated = false;

        // Address entry: white, the picture, the third status text, four fields and one OK.
        window.showPage (GuiPage::notFound);
        shot = window.snapshot();
        EXPECT_EQ (shot.getPixelAt (2, 2), juce::Colours::white);
        const auto picture = editor.getLayout().notFoundPicture.toNearestInt();
        // The picture's centre is not white, so the picture was drawn over the background.
        EXPECT_NE (shot.getPixelAt (picture.getCentreX(), picture.getCentreY()), juce::Colours::white);
        EXPECT_TRUE (editor.getStatusLabel (2).isVisible());
        EXPECT_FALSE (editor.getStatusLabel (0).isVisible());
        EXPECT_TRUE (editor.getIpEditor (0).isVisible());
        EXPECT_TRUE (editor.getOkButton (0).isVisible());
        EXPECT_FALSE (editor.getOkButton (1).isVisible());
        EXPECT_FALSE (window.processor.getKnob (0)->isVisible());

        // Preset page: shown with "Home" where "Presets" was.
        window.showPage (GuiPage::presets);
        shot = window.snapshot();
        EXPECT_TRUE (editor.getPresetPage().isVisible());
        EXPECT_TRUE (editor.getHomeButton().isVisible());
        // Home takes the rectangle the layout gives the Presets button.
        EXPECT_EQ (editor.getHomeButton().getBounds(), editor.getLayout().presetsButton);
        EXPECT_FALSE (editor.getPresetsButton().isVisible());

        // Firmware page: white with the notice in front.
        window.showPage (GuiPage::firmwareUpdate);
        shot = window.snapshot();
        // Sampled near the top-right corner.
        EXPECT_EQ (shot.getPixelAt (editor.getWidth() - 3, 2), juce::Colours::white);
        EXPECT_TRUE (editor.getFirmwareLabel().isVisible());
        EXPECT_TRUE (editor.getUpdateLabel().isVisible());
    }
}

// The silence label shows only on the main page while stateSilence is not none. Its text names the
// cause, it must be readable and in view, and it must not catch clicks.
TEST (ZentavoEditor, ShowsOnTheMainPageThatTheUnitsChangesCannotReachItWhileTheInstanceSaysSo)
{
    OpenWindow window;
    ASSERT_TRUE (window.loaded);
    auto& editor = *window.editor;
    auto& label = editor.getStateSilenceLabel();

    // The light pixels of the notice's line: its text, drawn over the dark panel.
    const auto lightPixels = [&]
    {
        const auto shot = window.snapshot();
        const auto room = editor.getLayout().stateSilenceNotice;
        int light = 0;
        for (int y = room.getY(); y < room.getBottom(); ++y)
            for (int x = room.getX(); x < room.getRight(); ++x)
                light += shot.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
        return light;
    };

    for (const float size : { 0.0f, 0.1f, 1.0f })
    {
        SCOPED_TRACE (size);
        window.data().sizeFactor = size;
        editor.resized();
        window.showPage (GuiPage::main);
        window.data().stateSilence = StateSilence::none;
        editor.tick();
        EXPECT_FALSE (label.isVisible());
        // A baseline without the notice, so the comparison below counts only the notice's own
        // light pixels.
        const auto lightWithout = lightPixels();

        window.data().stateSilencePort = 4030;
        window.data().stateSilence = StateSilence::portHeldByAnotherProgram;
        editor.tick();
        ASSERT_TRUE (label.isVisible());
        // The port number in the text comes from stateSilencePort.
        EXPECT_EQ (label.getText(), "Changes made on the unit can't reach this plug-in: another program holds UDP port 4030");
        EXPECT_EQ (label.getBounds(), editor.getLayout().stateSilenceNotice);
        // The text must fit the label's width at every size factor tried, 0 included.
        EXPECT_LE (label.getFont().getStringWidthFloat (label.getText()), static_cast<float> (label.getWidth())) << "the text runs past its line";
        EXPECT_GT (lightPixels(), lightWithout + 20) << "the notice is not to be seen";
        bool takesClicks = true, childrenTakeClicks = true;
        label.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
        EXPECT_FALSE (takesClicks) << "it would take the clicks meant for the knobs under it";

        // The cause changes while it stands; it goes with the main page, and once the state comes.
        window.data().stateSilence = StateSilence::portHolderNotBelieved;
        editor.tick();
        EXPECT_NE (label.getText().indexOf ("could not be verified"), -1) << label.getText();
        window.showPage (GuiPage::presets);
        editor.tick();
        EXPECT_FALSE (label.isVisible());
        window.showPage (GuiPage::main);
        editor.tick();
        EXPECT_TRUE (label.isVisible());
        window.data().stateSilence = StateSilence::none;
        editor.tick();
        EXPECT_FALSE (label.isVisible());
    }
}

// Every Label and TextEditor on every page must use the embedded typeface that WindowFonts picks
// for its font.
TEST (ZentavoEditor, WritesEveryTextOfEveryPageInTheEmbeddedTypefaces)
{
    // A compile-time branch: builds that serve the window with system fonts skip the test.
    if constexpr (! WindowFonts::embedded)
        GTEST_SKIP() << "the system's fonts serve the window here";

    // A text in a system font would make the framework read every font file of the machine on
    // the message thread, the first time it is drawn.
    OpenWindow window;
    ASSERT_TRUE (window.loaded);
    for (const auto page : { GuiPage::connecting, GuiPage::main, GuiPage::notFound, GuiPage::presets, GuiPage::firmwareUpdate })
    {
        SCOPED_TRACE (static_cast<int> (page));
        window.showPage (page);
        // Painted first, so each page's children are laid out and set before their fonts are read.
        window.snapshot();

        // Walks every descendant recursively; std::function is used because a lambda cannot call
        // itself by name.
        std::function<void (juce::Component&)> check = [&] (juce::Component& component)
        {
            std::optional<juce::Font> font;
            if (auto* label = dynamic_cast<juce::Label*> (&component))
                font = label->getFont();
            else if (auto* field = dynamic_cast<juce::TextEditor*> (&component))
                font = field->getFont();
            if (font.has_value())
            {
                const auto embedded = WindowFonts::typefaceFor (*font);
                // A failure names the component and the typeface it used.
                EXPECT_TRUE (embedded != nullptr && font->getTypefacePtr() == embedded)
                    << component.getName() << " \"" << font->getTypefaceName() << "\"";
            }
            for (auto* child : component.getChildren())
                check (*child);
        };
        check (*window.editor);
    }
}

TEST (ZentavoEditor, HoldsTheFilmStripsAtTheSizeItDrawsThemAndKeepsTheLoadingFramesForALaterPage)
{
    // At the size the window opened with: the strips are decoded once here, never again.
    OpenWindow window;
    ASSERT_TRUE (window.loaded);
    auto& editor = *window.editor;
    // Reads the loading knob's look afresh on each call, for its frame count and frame size.
    const auto loadingLook = [&]() -> const LookAndFeelSlider&
    { return dynamic_cast<const LookAndFeelSlider&> (editor.getLoadingKnob().getLookAndFeel()); };
    const auto knob = editor.getLayout().knobs[0];
    const auto loadingKnob = editor.getLayout().loadingKnob;

    // The knob strip, with its 180 frames each as large as a knob; the instance keeps it.
    EXPECT_EQ (editor.getKnobStrip().getWidth(), knob.getWidth());
    EXPECT_EQ (editor.getKnobStrip().getHeight(), 180 * knob.getHeight());
    EXPECT_EQ (window.data().knobFilmStrip.get().getWidth(), knob.getWidth());

    // The loading strip arrives later from the workers; 150 frames means it is in.
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return loadingLook().getFrameCount() == 150; },
                                    picturesDecoded));
    EXPECT_EQ (loadingLook().getFrameWidth(), loadingKnob.getWidth());
    EXPECT_EQ (loadingLook().getFrameHeight(), loadingKnob.getHeight());

    // A later page with the loading animation shows its frames at once, not an empty knob.
    window.showPage (GuiPage::main);
    window.snapshot();
    window.showPage (GuiPage::firmwareUpdate);
    window.snapshot();
    EXPECT_TRUE (editor.getLoadingKnob().isVisible());
    // Still 150 after other pages were shown, so the frames were kept and not decoded again.
    EXPECT_EQ (loadingLook().getFrameCount(), 150);
}

// Size changes made while knob-strip decodes are held must end with the knobs drawing the last
// size, with the decodes for the sizes in between stopped.
TEST (ZentavoEditor, DrawsTheKnobsFromFramesOfTheLastSizeAskedAndStopsTheDecodesOfTheSizesBefore)
{
    struct Case
    {
        const char* name;
        std::vector<float> sizes;
        bool eachDecodeStarts; // before the next size comes: the worst case for what a step costs
    };
    // Twelve factors rising by 0.05 from 0.15 to 0.7; step 3, for example, gives 0.25.
    std::vector<float> drag;
    for (int step = 1; step <= 12; ++step)
        drag.push_back (0.1f + 0.05f * static_cast<float> (step));
    // Sizes no other test decodes to their end: the process's pictures never hold their frames.
    const Case cases[] {
        { "a size and back within a frame", { 0.85f, 0.35f, 0.85f }, false },
        { "a size and back, each decode started", { 0.75f, 0.3f, 0.75f }, true },
        { "a drag in 12 steps, each decode started", drag, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KnobStripDecodes decodes; // declared first: it outlives the instance's decodes
        OpenWindow window;
        ASSERT_TRUE (window.loaded);
        auto& editor = *window.editor;
        const auto drawnAt = [&]
        {
            const auto knob = editor.getLayout().knobs[0];
            return EditorPictures::FrameSize { knob.getWidth(), knob.getHeight() };
        };
        // The size the window opened at; its strip may be decoded before the hold.
        const auto opening = drawnAt();

        // From here on, every new knob-strip decode waits.
        decodes.hold();
        for (const auto size : c.sizes)
        {
            SCOPED_TRACE (size);
            window.data().sizeFactor = size;
            window.data().relayoutRequest.raise();
            editor.tick();
            // Each size's decode must start before the next size is asked, which makes every step
            // pay its full cost.
            if (c.eachDecodeStarts)
            {
                ASSERT_TRUE (pumpMessagesUntil ([&]
                                                { return decodes.isWaiting (drawnAt()); },
                                                picturesDecoded))
                    << "the decode for the size asked before still holds the strip";
            }
        }
        // Releases whatever decodes are still waiting; stopped ones have already returned empty.
        decodes.letThrough();

        const auto last = drawnAt();
        const auto& strip = editor.getKnobStrip();
        // Waits until the strip has the last width and no decode is running, so the list of ended
        // sizes below is final.
        ASSERT_TRUE (pumpMessagesUntil ([&]
                                        { return strip.getWidth() == last.width && decodes.inside() == 0; },
                                        picturesDecoded));

        // The knobs draw frames of the last size, and the instance keeps that strip.
        EXPECT_EQ (strip.getHeight(), 180 * last.height);
        const auto& look = dynamic_cast<const LookAndFeelSlider&> (window.processor.getKnob (0)->getLookAndFeel());
        EXPECT_EQ (look.getFrameWidth(), last.width);
        EXPECT_EQ (look.getFrameHeight(), last.height);
        EXPECT_EQ (window.data().knobFilmStrip.get().getWidth(), last.width);

        // Only the opening size and the last one were decoded to their end.
        const auto ended = decodes.ranToTheirEnd();
        EXPECT_LE (ended.size(), 2u);
        for (const auto size : ended)
            EXPECT_TRUE (size == opening || size == last) << size.width << " x " << size.height;
    }
}

TEST (ZentavoEditor, TakesTheBezelFromItsWorkersAndALaterWindowShowsItFromItsFirstFrame)
{
    OpenWindow window;
    ASSERT_TRUE (window.loaded);
    const auto showsBezel = [&]
    { return dynamic_cast<MyRahmen&> (window.editor->getMeterBezel()).hasPicture(); };
    // The bezel arrives from worker threads, so this waits for it.
    ASSERT_TRUE (pumpMessagesUntil (showsBezel, picturesDecoded));

    // The process keeps the decoded bezel: the next window has it before any message is handled.
    window.close();
    // Reopens on the same processor; the bezel is checked before any message is pumped.
    window.editor.reset (dynamic_cast<ZentavoEditor*> (window.processor.createEditorIfNeeded()));
    ASSERT_NE (window.editor, nullptr);
    EXPECT_TRUE (showsBezel());
}

TEST (ZentavoEditor, DecodesThePresetPicturesOnItsWorkersWhileThePageShows)
{
    OpenWindow window;
    ASSERT_TRUE (window.loaded);
    auto& editor = *window.editor;
    auto& page = editor.getPresetPage();

    // Painted at once without its pictures: nothing is decoded on the message thread, and they
    // come from the workers a little later.
    window.showPage (GuiPage::presets);
    window.snapshot();
    ASSERT_TRUE (page.isVisible());
    // Right after the first paint there are no pictures yet.
    EXPECT_FALSE (page.hasPictures());
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return page.hasPictures(); },
                                    picturesDecoded));

    // Hidden, the page lets them go; shown again, they come back the same way.
    window.showPage (GuiPage::main);
    window.snapshot();
    EXPECT_FALSE (page.hasPictures());
    window.showPage (GuiPage::presets);
    window.snapshot();
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return page.hasPictures(); },
                                    picturesDecoded));
}

TEST (ZentavoEditor, PresetsAndHomeSwitchBetweenTheMainAndThePresetPage)
{
    // A unit that answers: without one, a slow run meets the check of the lost connection, which
    // rightly leaves the main page.
    FakeUnitControl unit;
    unit.setRows (plainRows());
    OpenWindow window (&unit);
    ASSERT_TRUE (window.loaded);
    window.showPage (GuiPage::main);

    window.editor->getPresetsButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return window.editor->getPage() == GuiPage::presets; }));
    EXPECT_EQ (window.data().guiState, GuiPage::presets);
    EXPECT_EQ (window.editor->getNeedle().getWidth(), 0); // folded away until the next layout

    window.editor->getHomeButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&]
                                    { return window.editor->getPage() == GuiPage::main; }));
    EXPECT_EQ (window.data().guiState, GuiPage::main);
}

// Fifty rounds on one processor, each in one of three states and closed after a random wait, must
// each leave the processor without an editor.
TEST (ZentavoEditor, OpensAndClosesSafelyWhateverTheSearchAndTheUnitAreDoing)
{
    LumoraRCProcessor processor;
    auto& data = *processor.getGlobalData();
    // A fixed seed, so the waits repeat from run to run.
    juce::Random random (42);

    // A unit in process that answers at once, so "found" means found.
    FakeUnitControl unit;
    unit.setRows (plainRows());
    processor.setUnitLink (unit.makeLink());

    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<ZentavoEditor> editor (dynamic_cast<ZentavoEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);

        // round % 3 cycles through found, lost and searching.
        switch (round % 3)
        {
            case 0: // found
                data.deviceConnected = true;
                data.deviceFinderRunning = false;
                break;
            case 1: // lost while the main page shows
                data.deviceConnected = false;
                data.guiState = GuiPage::notFound;
                data.pageChangeRequest.raise();
                break;
            default: // searching
                data.deviceConnected = false;
                data.deviceFinderRunning = true;
                break;
        }

        // Close at any moment: while pictures load, a check runs or a page changes.
        pumpMessagesFor (std::chrono::milliseconds (random.nextInt (60)));
        closeWindow (processor, editor);
        EXPECT_FALSE (processor.isEditorOpen());
    }

    // Lets the messages posted by the last close run while the processor still exists.
    pumpMessagesFor (std::chrono::milliseconds (50));
}
