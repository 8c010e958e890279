/*
 * Tests the rotary knob widget and the film-strip look and feel that draws it. A knob keeps a drag
 * flag from startedDragging until stoppedDragging. It also keeps a host copy of its value that
 * follows every way the value is set and is clamped to the slider range. filmStripFrame maps a
 * value on its range to a frame index, and the look and feel paints that frame of the strip scaled
 * into the knob's bounds.
 */
#include "Source/editor/widgets/Knob.h"
#include "Source/editor/widgets/LookAndFeelSlider.h"

#include <gtest/gtest.h>

TEST (Knob, RemembersADragUntilItEnds)
{
    Knob knob (3);
    EXPECT_EQ (knob.getKnobId(), 3);
    EXPECT_FALSE (knob.isDragging());
    knob.startedDragging();
    EXPECT_TRUE (knob.isDragging());
    knob.stoppedDragging();
    EXPECT_FALSE (knob.isDragging());
}

TEST (Knob, KeepsTheHostsCopyOfItsValueWhicheverWayItMoves)
{
    Knob knob (0);
    knob.setRange (0.0, 1.0, 0.01);

    knob.setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (knob.getValueForHost(), 0.25f);

    // An asynchronous notification still updates the host copy at once, without the message loop
    // running.
    knob.setValue (0.5, juce::sendNotificationAsync);
    EXPECT_FLOAT_EQ (knob.getValueForHost(), 0.5f);

    knob.setValueQuietly (0.75);
    EXPECT_FLOAT_EQ (knob.getValueForHost(), 0.75f);

    knob.setValueQuietly (3.0); // the slider's range holds for the host too
    EXPECT_FLOAT_EQ (knob.getValueForHost(), 1.0f);
}

TEST (LookAndFeelSlider, ShowsTheFrameOfTheValueOnItsRange)
{
    // The frame is the value's fraction of the range times frames minus one, truncated: 0.5 of 180
    // gives 0.5 × 179 = 89.5, so 89, and 0.25 of 150 gives 37.25, so 37. Values outside the range
    // clamp to the first or last frame, and an empty range or zero frames give frame 0.
    const struct
    {
        double value, minimum, maximum;
        int frames, expected;
    } cases[] {
        { 0.0, 0.0, 1.0, 180, 0 },
        { 1.0, 0.0, 1.0, 180, 179 },
        { 0.5, 0.0, 1.0, 180, 89 },
        { 0.25, 0.0, 1.0, 150, 37 },
        { 5.0, 0.0, 10.0, 180, 89 },
        { -1.0, 0.0, 1.0, 180, 0 },
        { 2.0, 0.0, 1.0, 180, 179 },
        { 0.5, 1.0, 1.0, 180, 0 },
        { 0.5, 0.0, 1.0, 0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (filmStripFrame (c.value, c.minimum, c.maximum, c.frames), c.expected) << c.value << " of " << c.frames;
}

TEST (LookAndFeelSlider, DrawsOneFrameOfTheStripScaledIntoTheKnob)
{
    // A strip of four 10 x 10 frames, each a different shade.
    juce::Image strip (juce::Image::ARGB, 10, 40, true);
    const juce::Colour shades[] { juce::Colours::red, juce::Colours::green, juce::Colours::blue, juce::Colours::yellow };
    for (int frame = 0; frame < 4; ++frame)
        strip.clear ({ 0, frame * 10, 10, 10 }, shades[frame]);

    LookAndFeelSlider lookAndFeel (4);
    lookAndFeel.SetImage (strip, 4);
    // Four frames in a 40-pixel strip give 10-pixel frames.
    EXPECT_EQ (lookAndFeel.getFrameHeight(), 10);
    EXPECT_EQ (lookAndFeel.getFrameWidth(), 10);

    Knob knob (0);
    knob.setRange (0.0, 1.0, 0.01);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setLookAndFeel (&lookAndFeel);
    knob.setBounds (0, 0, 60, 60);

    // With four frames, 0.5 lands on frame 1 (0.5 × 3 = 1.5) and 1.0 on frame 3; the centre pixel
    // of the 60 × 60 knob shows that frame's shade.
    for (auto [value, frame] : { std::pair { 0.0, 0 }, std::pair { 0.5, 1 }, std::pair { 1.0, 3 } })
    {
        knob.setValue (value, juce::dontSendNotification);
        EXPECT_EQ (knob.createComponentSnapshot (knob.getLocalBounds()).getPixelAt (30, 30), shades[frame]) << value;
    }

    // An empty image leaves no frames, so the knob paints nothing and its centre stays
    // transparent; a zero frame count likewise gives no frames for a real strip.
    lookAndFeel.SetImage ({}, 4);
    EXPECT_EQ (lookAndFeel.getFrameCount(), 0);
    EXPECT_EQ (knob.createComponentSnapshot (knob.getLocalBounds()).getPixelAt (30, 30).getAlpha(), 0);

    lookAndFeel.SetImage (strip, 0);
    EXPECT_EQ (lookAndFeel.getFrameCount(), 0);

    // Detaches the look and feel so the knob no longer refers to the local one when the test's
    // objects are destroyed.
    knob.setLookAndFeel (nullptr);
}
