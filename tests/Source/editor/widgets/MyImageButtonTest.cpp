/*
 * Tests the image switch that writes its state into shared GlobalData. A click is simulated by
 * building a mouse event and calling mouseDown directly. For the ordinary switch ids this flips
 * the state, stores it in the matching atomic field and raises its request flag. The deactivate
 * switch instead sets the deactivated flag and asks for a repaint, and when switched off it also
 * asks for all knobs to be sent again. Painting picks one of the two images by state, uses a
 * shared grey copy while deactivated, and draws through a source rectangle common to all switches.
 */
#include "Source/editor/widgets/MyImageButton.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "support/ThreadedSuite.h"

#include <gtest/gtest.h>

namespace
{
// Makes a square image of one opaque colour, used for both lamp pictures.
juce::Image filled (int size, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    image.clear (image.getBounds(), colour);
    return image;
}

struct SwitchFixture : public ::testing::Test
{
    // Sends a single click at the button's origin straight to mouseDown, without the desktop's
    // mouse dispatch; the modifiers default to the left button.
    void click (MyImageButton& button, juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent event (source, {}, modifiers, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
        button.mouseDown (event);
    }

    // design must be constructed before data, which takes its address; members initialise in
    // declaration order.
    ProductDesign design;
    GlobalData data { &design };
    juce::Image lampUnlit = filled (236, juce::Colours::darkred);
    juce::Image lampLit = filled (236, juce::Colours::orange);
};
}

LUMORA_THREADED_SUITE (SwitchFixture);

TEST_F (SwitchFixture, WritesTheNewStateAndItsRequestOnEveryClick)
{
    // Pairs each switch id with member pointers to its value and request, so one loop checks all
    // four switches.
    const struct
    {
        int id;
        std::atomic<int> GlobalData::*value;
        RequestFlag GlobalData::*changed;
    } switches[] {
        { MyImageButton::bypassId, &GlobalData::bypass, &GlobalData::bypassChanged },
        { MyImageButton::hz60Id, &GlobalData::hz60, &GlobalData::hz60Changed },
        { MyImageButton::hz120Id, &GlobalData::hz120, &GlobalData::hz120Changed },
        { MyImageButton::eqCompId, &GlobalData::eqComp, &GlobalData::eqCompChanged },
    };

    for (const auto& s : switches)
    {
        SCOPED_TRACE (s.id);
        MyImageButton button (lampUnlit, lampLit, &data, s.id);

        // Each click flips the state from 0, giving 1, 0, 1; the request flag is taken after every
        // click, so each following click must raise it afresh.
        for (int expected : { 1, 0, 1 })
        {
            click (button, expected == 0 ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
            EXPECT_EQ (button.GetState(), expected);
            EXPECT_EQ (data.*s.value, expected);
            EXPECT_TRUE ((data.*s.changed).take());
        }

        // Ordinary switches never touch the deactivated flag or the repaint request.
        EXPECT_FALSE (data.deactivated);
        EXPECT_FALSE (data.repaintAllRequest.isRaised());
    }
}

TEST_F (SwitchFixture, DeactivateAsksForAResendOnlyWhenSwitchedOff)
{
    MyImageButton deactivate (lampUnlit, lampLit, &data, MyImageButton::deactivateId);

    // The first click switches deactivation on: a repaint is requested but no resend of the knobs.
    click (deactivate);
    EXPECT_TRUE (data.deactivated);
    EXPECT_TRUE (data.repaintAllRequest.take());
    EXPECT_FALSE (data.sendAllKnobsRequest.isRaised());

    // Switching it off again also asks for every knob value to be sent again.
    click (deactivate);
    EXPECT_FALSE (data.deactivated);
    EXPECT_TRUE (data.repaintAllRequest.take());
    EXPECT_TRUE (data.sendAllKnobsRequest.take());

    EXPECT_FALSE (data.bypassChanged.isRaised());
}

TEST_F (SwitchFixture, IgnoresClicksWhileDisabledOrUnknown)
{
    MyImageButton bypass (lampUnlit, lampLit, &data, MyImageButton::bypassId);
    bypass.setEnabled (false);
    click (bypass);
    EXPECT_EQ (bypass.GetState(), 0);
    EXPECT_FALSE (data.bypassChanged.isRaised());

    // A disabled parent disables the child too, so the child ignores its click as well.
    juce::Component parent;
    MyImageButton child (lampUnlit, lampLit, &data, MyImageButton::hz60Id);
    parent.addAndMakeVisible (child);
    parent.setEnabled (false);
    click (child);
    EXPECT_EQ (child.GetState(), 0);

    // An id matching no switch still flips the shown state but writes no field and raises no
    // request.
    MyImageButton unknown (lampUnlit, lampLit, &data, 9);
    click (unknown);
    EXPECT_EQ (unknown.GetState(), 1);
    EXPECT_FALSE (data.bypassChanged.isRaised() || data.hz60Changed.isRaised() || data.repaintAllRequest.isRaised());
}

TEST_F (SwitchFixture, TreatsEveryStateButOneAsOff)
{
    MyImageButton button (lampUnlit, lampLit, &data, MyImageButton::eqCompId);

    button.SetState (2);
    EXPECT_TRUE (button.currentImage() == lampLit); // the off image
    EXPECT_FALSE (data.eqCompChanged.isRaised()); // SetState writes nothing

    // From state 2, which counts as off, a click goes to 1.
    click (button);
    EXPECT_EQ (button.GetState(), 1);
}

TEST_F (SwitchFixture, DrawsGreyWhileDeactivatedAndThroughTheCommonSourceRectangle)
{
    MyImageButton button (lampUnlit, lampLit, &data, MyImageButton::bypassId);
    button.setBounds (0, 0, 236, 236);

    const auto centreColour = [&button]
    {
        const auto snapshot = button.createComponentSnapshot (button.getLocalBounds());
        return snapshot.getPixelAt (100, 100);
    };

    EXPECT_EQ (centreColour(), juce::Colours::orange); // state 0 shows the lit lamp
    button.SetState (1);
    EXPECT_EQ (centreColour(), juce::Colours::darkred);

    // deactivated is read at paint time, so setting it alone turns the picture grey, with equal
    // red, green and blue.
    data.deactivated = true;
    const auto grey = centreColour();
    EXPECT_EQ (grey.getRed(), grey.getGreen());
    EXPECT_EQ (grey.getGreen(), grey.getBlue());

    // A 150 x 150 image fills only the top-left 150/236 of the switch.
    data.deactivated = false;
    MyImageButton lever (filled (150, juce::Colours::white), filled (150, juce::Colours::white), &data, MyImageButton::deactivateId);
    lever.setBounds (0, 0, 236, 236);
    const auto snapshot = lever.createComponentSnapshot (lever.getLocalBounds());
    // Pixel 140 lies inside the 150-pixel image and pixel 160 outside it.
    EXPECT_EQ (snapshot.getPixelAt (140, 140), juce::Colours::white);
    EXPECT_EQ (snapshot.getPixelAt (160, 160).getAlpha(), 0);
}

TEST_F (SwitchFixture, SharesOneGreyCopyOfEachPictureAmongAllSwitches)
{
    MyImageButton first (lampUnlit, lampLit, &data, MyImageButton::bypassId);
    MyImageButton second (lampUnlit, lampLit, &data, MyImageButton::hz60Id);
    const auto lever = filled (150, juce::Colours::white);
    MyImageButton third (lever, lever, &data, MyImageButton::deactivateId);

    // There is one grey copy per source picture: both lamp switches share the same grey pixels,
    // while the lever, made from other pictures, gets its own.
    data.deactivated = true;
    for (int state : { 0, 1 })
    {
        SCOPED_TRACE (state);
        first.SetState (state);
        second.SetState (state);

        const auto& grey = first.currentImage();
        EXPECT_TRUE (grey == second.currentImage()); // the same pixels, not an equal copy
        EXPECT_FALSE (grey == lampUnlit || grey == lampLit);
        EXPECT_FALSE (grey == third.currentImage());

        const auto pixel = grey.getPixelAt (10, 10);
        EXPECT_EQ (pixel.getRed(), pixel.getGreen());
        EXPECT_EQ (pixel.getGreen(), pixel.getBlue());
    }

    // The originals are untouched.
    EXPECT_EQ (lampLit.getPixelAt (10, 10), juce::Colours::orange);
}
